# Windows target: the launcher, its Win32 tests, the end-to-end tests and the test VM.
enable_language(RC)

set(KESTO_WIN_INCLUDES ${CMAKE_SOURCE_DIR} ${KESTO_JNI_INCLUDE} ${CMAKE_SOURCE_DIR}/vmhost/jni)
# Narrow (ANSI) text APIs only; nothing here may define UNICODE.
set(KESTO_WIN_DEFINES WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)

add_compile_options(-Wall -Wextra -ffunction-sections -fdata-sections)
# The project's C++20 (CMakeLists.txt) matters here: it makes every
# translation unit instantiate the std::string members it uses instead of
# linking the library's prebuilt instantiation, which is compiled with
# exceptions and drags in the unwinder and winpthread.
# The product has no use for exceptions: a failed allocation or library
# check ends the process (base/lean_runtime_win32.cpp), so neither
# handlers nor unwind tables are needed. Nor is run-time type information:
# no dynamic_cast or typeid. -Oz inlines every function called from one
# place, which here makes the exes larger, not smaller: kept as functions,
# about 2.5 KB of the 32-bit exe and 1 KB of the 64-bit one go.
set(KESTO_PRODUCT_OPTIONS -Oz -fno-inline-functions-called-once -fno-rtti -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables)
# A section per variable pads more than --gc-sections then drops; on x86-64,
# where every code section is 16-byte aligned, so does a section per function.
list(APPEND KESTO_PRODUCT_OPTIONS -fno-data-sections)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(APPEND KESTO_PRODUCT_OPTIONS -fno-function-sections)
else()
    # The 32-bit Windows ABI promises a 4-byte aligned stack, and that is what
    # Windows and the Java VM call into the exe with; the target has no SSE,
    # so nothing here needs GCC's default of keeping it 16-byte aligned.
    list(APPEND KESTO_PRODUCT_OPTIONS -mpreferred-stack-boundary=2)
endif()
# Link-time optimisation: the exes are linked from the compiler's
# intermediate code, so calls across source files inline, functions used
# once fold into their caller, and code left unused after that goes; about
# a fifth of each exe. The objects are fat (machine code as well), so the
# tests and tools that link kesto_core without -flto use that code as it is.
list(APPEND KESTO_PRODUCT_OPTIONS -flto -ffat-lto-objects)
# Everything static: no libstdc++/libgcc/winpthread DLL may be needed beside an exe.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
# Reproducible: two builds of one commit, in any folders, are byte for byte
# the same. The linker's timestamp would differ; paths of the sources (in
# assertion texts) are written relative to the source folder.
add_link_options(-Wl,--no-insert-timestamp)
# The other programs linking kesto_core use the machine code of its fat
# objects: the linker would otherwise optimise them at link time as well,
# which is slow and, partitioned, crashes (see the exes' link below).
add_link_options(-fno-lto)
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>)

# One source, two builds: the 64-bit tree makes kesto64.exe and runs the
# same tests against it in a 64-bit Wine prefix.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(KESTO_LAUNCHER_NAME kesto64)
    set(KESTO_WINE_ARCH win64)
else()
    set(KESTO_LAUNCHER_NAME kesto)
    set(KESTO_WINE_ARCH win32)
endif()

add_library(kesto_core STATIC ${KESTO_PORTABLE_SOURCES} ${KESTO_GLUE_SOURCES})
target_include_directories(kesto_core PUBLIC ${KESTO_WIN_INCLUDES})
target_compile_definitions(kesto_core PUBLIC ${KESTO_WIN_DEFINES})
target_compile_options(kesto_core PRIVATE ${KESTO_PRODUCT_OPTIONS})
# For the test programs; the exe itself reaches these DLLs through its lazy imports.
target_link_libraries(kesto_core PUBLIC shell32 ole32 comctl32 gdi32)

# resources/kesto.manifest is stored in the exe byte for byte, so its reasons
# are kept here: dpiAware/dpiAwareness because the Java runtime runs in this
# process and scales its own windows (Java 9 and later), the awareness
# java.exe declares; the supportedOS Ids because Windows 8.1 and later answer
# version queries as Windows 8 unless listed (in order: Vista, 7, 8, 8.1, and
# 10 and 11 under one Id). resources/kesto.ico is a 16-colour icon: its three
# colours and fully transparent background need no 32-bit pixels.
add_library(kesto_resources OBJECT ${CMAKE_SOURCE_DIR}/resources/kesto.rc)
target_include_directories(kesto_resources PRIVATE ${CMAKE_SOURCE_DIR}/resources ${KESTO_GENERATED_INCLUDE})
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/kesto.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/kesto.manifest;${CMAKE_SOURCE_DIR}/resources/kesto.ico;${CMAKE_SOURCE_DIR}/resources/resource_ids.h;${CMAKE_SOURCE_DIR}/resources/string_texts.h")

add_executable(kesto WIN32 ${KESTO_ENTRY_SOURCE} $<TARGET_OBJECTS:kesto_resources>)
target_link_libraries(kesto PRIVATE kesto_core)
target_compile_options(kesto PRIVATE ${KESTO_PRODUCT_OPTIONS})
# No auto-imported DLL data: base/lean_runtime_win32.cpp replaces the runtime's
# pseudo-relocator with one that has nothing to relocate.
set(KESTO_PRODUCT_LINK_OPTIONS -s -Wl,--disable-auto-import)
# The callers' references to the lazy imports' pointers come from the code
# generator, not from the intermediate code, so a link-time optimised link
# would see no use of the pointers, drop them and link the import
# libraries' entries instead: that file is machine code only.
set_source_files_properties(${CMAKE_SOURCE_DIR}/base/lazy_imports_win32.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
# The whole program as one partition: this compiler crashes partitioning it
# (an internal error while it splits the program into parts), and one part
# is also the smallest code, each part having its own copies of what it
# shares with the others. -Oz on the link line as well: it carries the
# release build's -O3 too, and the link-time passes follow its level.
list(APPEND KESTO_PRODUCT_LINK_OPTIONS -flto -flto-partition=one -Oz)
target_link_options(kesto PRIVATE -mwindows ${KESTO_PRODUCT_LINK_OPTIONS})
set_target_properties(kesto PROPERTIES OUTPUT_NAME ${KESTO_LAUNCHER_NAME})

# The console twin for command-line tools: the same code linked for the
# console subsystem, so the standard streams are the console's.
add_executable(kesto-console ${KESTO_ENTRY_SOURCE} $<TARGET_OBJECTS:kesto_resources>)
target_link_libraries(kesto-console PRIVATE kesto_core)
target_compile_options(kesto-console PRIVATE ${KESTO_PRODUCT_OPTIONS})
target_link_options(kesto-console PRIVATE -mconsole ${KESTO_PRODUCT_LINK_OPTIONS})
set_target_properties(kesto-console PROPERTIES OUTPUT_NAME ${KESTO_LAUNCHER_NAME}-console)

# The 32-bit link uses the linker's own default script, generated here, with
# two changes; linked with the script unchanged the exe is byte for byte the
# default link.
# - The DWARF unwind tables (.eh_frame) of the prebuilt library objects go.
#   The default script keeps every .eh_frame, and each keeps the library
#   functions it describes, used or not. Nothing in the exe unwinds: it is
#   built without exceptions and links no unwinder (the ASSERTs below fail the
#   link if one ever comes in; the names carry the 32-bit C prefix), and
#   crtbegin.o registers its frames only with a libgcc DLL that is already
#   loaded, starting from its own table, which stays whole with crtend.o's
#   terminator. (64-bit unwinding is Windows' own .pdata/.xdata, which stays.)
# - The few bytes of .eh_frame, .CRT (start-up and TLS callback lists) and
#   .tls (the TLS template) join .rdata and .data, each block in its order,
#   instead of filling a 512-byte file block each. The loader finds them
#   through the TLS directory and the start-up code through its symbols,
#   not by section name.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=ld OUTPUT_VARIABLE kesto_ld OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${kesto_ld} --verbose OUTPUT_VARIABLE kesto_ld_out RESULT_VARIABLE kesto_ld_rc)
    set(kesto_rule "==================================================")
    string(FIND "${kesto_ld_out}" "${kesto_rule}" kesto_ld_begin)
    string(FIND "${kesto_ld_out}" "${kesto_rule}" kesto_ld_end REVERSE)
    if(NOT kesto_ld_rc EQUAL 0 OR kesto_ld_begin EQUAL -1 OR kesto_ld_begin EQUAL kesto_ld_end)
        message(FATAL_ERROR "cannot read the default linker script of ${kesto_ld}")
    endif()
    math(EXPR kesto_ld_begin "${kesto_ld_begin} + 51")
    math(EXPR kesto_ld_length "${kesto_ld_end} - ${kesto_ld_begin}")
    string(SUBSTRING "${kesto_ld_out}" ${kesto_ld_begin} ${kesto_ld_length} kesto_ld_script)

    # Replaces the one occurrence of FROM, failing if the script has none.
    function(kesto_ld_replace from to)
        string(FIND "${kesto_ld_script}" "${from}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "the default linker script of ${kesto_ld} has no:\n${from}")
        endif()
        string(REPLACE "${from}" "${to}" replaced "${kesto_ld_script}")
        set(kesto_ld_script "${replaced}" PARENT_SCOPE)
    endfunction()
    # Cuts the output section NAME out of the script; its contents go to VAR.
    function(kesto_ld_cut name var)
        set(head "  ${name} BLOCK(__section_alignment__) :\n  {\n")
        string(FIND "${kesto_ld_script}" "${head}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "the default linker script of ${kesto_ld} has no ${name} section")
        endif()
        string(LENGTH "${head}" head_length)
        math(EXPR body_at "${at} + ${head_length}")
        string(SUBSTRING "${kesto_ld_script}" ${body_at} -1 rest)
        string(FIND "${rest}" "\n  }\n" body_length)
        string(SUBSTRING "${rest}" 0 ${body_length} body)
        math(EXPR tail_at "${body_length} + 5")
        string(SUBSTRING "${rest}" ${tail_at} -1 tail)
        string(SUBSTRING "${kesto_ld_script}" 0 ${at} before)
        set(kesto_ld_script "${before}${tail}" PARENT_SCOPE)
        set(${var} "${body}" PARENT_SCOPE)
    endfunction()

    kesto_ld_cut(.eh_frame kesto_eh_body)
    if(NOT kesto_eh_body STREQUAL "    KEEP(*(.eh_frame*))")
        message(FATAL_ERROR "unexpected .eh_frame rule in the default linker script of ${kesto_ld}: ${kesto_eh_body}")
    endif()
    kesto_ld_cut(.CRT kesto_crt_body)
    kesto_ld_cut(.tls kesto_tls_body)
    kesto_ld_replace("    . = ALIGN(4);\n    __rt_psrelocs_start = .;"
                     "    KEEP(*crtbegin.o(.eh_frame*)) KEEP(*crtend.o(.eh_frame*))\n    . = ALIGN(4);\n    __rt_psrelocs_start = .;")
    kesto_ld_replace("    __rt_psrelocs_end = .;\n  }\n" "    __rt_psrelocs_end = .;\n  }\n  /DISCARD/ : { *(.eh_frame*) }\n")
    # The TLS initialiser list (.CRT$XD*) has no rule of its own: the default
    # link places it, sorted, at the end of .CRT.
    kesto_ld_replace("    *(.data_cygwin_nocopy)\n  }\n"
                     "    *(.data_cygwin_nocopy)\n    . = ALIGN(4);\n${kesto_crt_body}\n    KEEP (*(SORT(.CRT$XD*)))\n    . = ALIGN(4);\n${kesto_tls_body}\n  }\n")
    string(APPEND kesto_ld_script
           "ASSERT(!DEFINED(___register_frame_info), \"an unwinder is linked: it needs the .eh_frame this script drops\")\n"
           "ASSERT(!DEFINED(__Unwind_RaiseException), \"an unwinder is linked: it needs the .eh_frame this script drops\")\n")
    file(WRITE ${CMAKE_BINARY_DIR}/kesto-product.ld "${kesto_ld_script}")
    foreach(target kesto kesto-console)
        target_link_options(${target} PRIVATE -Wl,-T,${CMAKE_BINARY_DIR}/kesto-product.ld)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/kesto-product.ld)
    endforeach()
endif()

# ---- tests ------------------------------------------------------------------
set(KESTO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_SOURCE_DIR}/tests/wine/run-in-wine.in ${CMAKE_BINARY_DIR}/run-in-wine @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-in-wine)
# Holds the prefix's desktop for the whole run (prepare-prefix starts it).
add_executable(desktop_keeper WIN32 ${CMAKE_SOURCE_DIR}/tests/wine/desktop_keeper.cpp)
target_link_libraries(desktop_keeper PRIVATE kesto_core)

set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Test helpers shared by the Windows-side tests (process fixture, UI automation).
file(GLOB KESTO_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(kesto_test_support STATIC ${KESTO_TEST_SUPPORT})
target_include_directories(kesto_test_support PUBLIC ${KESTO_WIN_INCLUDES} ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(kesto_test_support PUBLIC ${KESTO_WIN_DEFINES})
target_link_libraries(kesto_test_support PUBLIC kesto_core gtest)
# Every test program runs through run-in-wine, which starts the keeper.
add_dependencies(kesto_test_support desktop_keeper)
target_compile_definitions(kesto_test_support PRIVATE KESTO_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
target_compile_definitions(kesto_test_support PUBLIC KESTO_LAUNCHER_FILE="${KESTO_LAUNCHER_NAME}.exe"
                           KESTO_CONSOLE_LAUNCHER_FILE="${KESTO_LAUNCHER_NAME}-console.exe")

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/testvm/CMakeLists.txt)
    add_subdirectory(tests/testvm)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/splashdll/CMakeLists.txt)
    add_subdirectory(tests/splashdll)
endif()

# Small programs that the tests start as child processes.
file(GLOB KESTO_TEST_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/programs/*.cpp)
set(KESTO_TEST_PROGRAM_TARGETS "")
foreach(src IN LISTS KESTO_TEST_PROGRAMS)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src} $<TARGET_OBJECTS:kesto_resources>)
    target_link_libraries(${name} PRIVATE kesto_core)
    list(APPEND KESTO_TEST_PROGRAM_TARGETS ${name})
endforeach()

file(GLOB KESTO_WIN32_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*.cpp)
add_executable(kesto_win32_tests ${KESTO_WIN32_TESTS} $<TARGET_OBJECTS:kesto_resources>)
target_link_libraries(kesto_win32_tests PRIVATE kesto_core kesto_test_support gtest_main)
target_compile_definitions(kesto_win32_tests PRIVATE KESTO_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
if(KESTO_TEST_PROGRAM_TARGETS)
    add_dependencies(kesto_win32_tests ${KESTO_TEST_PROGRAM_TARGETS})
endif()
gtest_discover_tests(kesto_win32_tests TEST_PREFIX "win32." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120)

file(GLOB KESTO_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.cpp)
add_executable(kesto_e2e_tests ${KESTO_E2E_TESTS})
target_link_libraries(kesto_e2e_tests PRIVATE kesto_core kesto_test_support gtest_main)
target_compile_definitions(kesto_e2e_tests PRIVATE KESTO_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(kesto_e2e_tests kesto kesto-console)
if(TARGET splashdll_full)
    add_dependencies(kesto_e2e_tests splashdll_full splashdll_partial)
endif()
add_subdirectory(tests/depvm)
if(TARGET testvm)
    add_dependencies(kesto_e2e_tests testvm)
    add_dependencies(kesto_win32_tests testvm)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/planted/CMakeLists.txt)
    add_subdirectory(tests/planted)
endif()
gtest_discover_tests(kesto_e2e_tests TEST_PREFIX "e2e." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120)
include(${CMAKE_SOURCE_DIR}/cmake/installer.cmake)

# Wine's ANSI code page follows the locale of a test run's first process:
# the arguments outside the code page once more under code page 932.
add_test(NAME e2e.cp932.UnicodeArguments COMMAND kesto_e2e_tests --gtest_filter=SystemCodePage/UnicodeArguments.*)
set_tests_properties(e2e.cp932.UnicodeArguments PROPERTIES TIMEOUT 120
                     ENVIRONMENT "LC_ALL=ja_JP.UTF-8;KESTO_EXPECT_ACP=932")

# The shipped exe itself: PE32 GUI for i386, system DLLs only, string table verbatim.
add_test(NAME package.exe_format
         COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-exe $<TARGET_FILE:kesto> ${CMAKE_SOURCE_DIR}/resources/kesto.rc
                 ${KESTO_WINE_ARCH} version=${KESTO_VERSION})
add_test(NAME package.console_exe_format
         COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-exe $<TARGET_FILE:kesto-console> ${CMAKE_SOURCE_DIR}/resources/kesto.rc
                 ${KESTO_WINE_ARCH} console version=${KESTO_VERSION})

# Two builds of one commit are the same bytes: fixed PE timestamps, and a
# second link elsewhere matches.
add_test(NAME package.reproducible
         COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-reproducible ${CMAKE_BINARY_DIR}
                 kesto kesto-console kesto-embed kesto-brand)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/xvfb/CMakeLists.txt)
    add_subdirectory(tests/xvfb)
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
include(cmake/settings_block.cmake)
# After the packagers' tools: the real-VM tests brand and fill launchers too.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/realvm/CMakeLists.txt)
    add_subdirectory(tests/realvm)
endif()
