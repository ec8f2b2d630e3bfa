# One-file exes for the real-VM tests: the launchers with the application's
# jar inside, made by the build machine's kesto-brand, and one of them
# signed through kesto-brand --sign with a throw-away certificate.
set(one ${out}/onefile)
set(host_brand ${CMAKE_BINARY_DIR}/host-tools/brand/kesto-brand)
set(one_upgrade_code "{6B1C9A51-0E32-4D7A-9F3B-1E5D2C7A4B60}")
# The block's settings, with the branding options and the jar together.
set(one_block ${out}/onefile-block.ini)
file(WRITE ${one_block} "[Application]\nCmd=-from-block\n")
set(one_outputs ${one}/onefile.exe ${one}/onefile-console.exe ${one}/onefile-nomain.exe ${one}/onefile-embedded.exe
    ${one}/onefile-signed.exe ${one}/cert.pem ${one}/onefile-planted.exe)
add_custom_command(OUTPUT ${one_outputs}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${one}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${one}
    # Main-Class realvm.Args; the second jar has a manifest without one.
    COMMAND ${KESTO_REALVM_JAR} cfe ${one}/onefile.jar realvm.Args -C ${out}/classes realvm
    COMMAND ${KESTO_REALVM_JAR} cf ${one}/nomain.jar -C ${out}/classes realvm
    COMMAND ${host_brand} $<TARGET_FILE:kesto> ${one}/onefile.exe --jar ${one}/onefile.jar --product-name "One File"
            --file-version 2.3.4.5
    COMMAND ${host_brand} $<TARGET_FILE:kesto-console> ${one}/onefile-console.exe --jar ${one}/onefile.jar
    COMMAND ${host_brand} $<TARGET_FILE:kesto> ${one}/onefile-nomain.exe --jar ${one}/nomain.jar
    COMMAND ${host_brand} $<TARGET_FILE:kesto> ${one}/onefile-embedded.exe --jar ${one}/onefile.jar
            --embed ${one_block} --upgrade-code ${one_upgrade_code} --icon ${CMAKE_SOURCE_DIR}/resources/kesto.ico
            --company "Acme"
    COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Kesto-throw-away -keyout ${one}/key.pem
            -out ${one}/cert.pem
    COMMAND ${host_brand} --sign ${one}/onefile.exe ${one}/onefile-signed.exe -certs ${one}/cert.pem
            -key ${one}/key.pem -n "One File"
    # realvm.Exit in a jar of its own inside the grown certificate table.
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/plant-in-certificate-table ${one}/onefile-signed.exe ${out}/classes realvm.Exit
            ${one}/onefile-planted.exe
    DEPENDS ${jars} kesto kesto-console kesto_host_tools ${CMAKE_SOURCE_DIR}/resources/kesto.ico
            ${CMAKE_CURRENT_SOURCE_DIR}/plant-in-certificate-table
    COMMENT "Making the one-file exes of the real-VM tests")
add_custom_target(kesto_realvm_one_file DEPENDS ${one_outputs})
add_dependencies(kesto_realvm_files kesto_realvm_one_file)

# The signed exe on the build machine: the signature verifies, every zip
# reader finds the jar (the comment covers the signature) and HotSpot runs
# it from the class path.
add_test(NAME realvm.one_file.signed_on_host
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-signed-one-file ${one}/onefile-signed.exe ${one}/cert.pem
                 ${KESTO_REAL_JDK}/bin/java)
