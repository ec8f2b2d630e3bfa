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
# handlers nor unwind tables are needed.
set(KESTO_PRODUCT_OPTIONS -Os -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables)
# Everything static: no libstdc++/libgcc/winpthread DLL may be needed beside an exe.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
# Reproducible: two builds of one commit, in any folders, are byte for byte
# the same. The linker's timestamp would differ; paths of the sources (in
# assertion texts) are written relative to the source folder.
add_link_options(-Wl,--no-insert-timestamp)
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

add_library(kesto_resources OBJECT ${CMAKE_SOURCE_DIR}/resources/kesto.rc)
target_include_directories(kesto_resources PRIVATE ${CMAKE_SOURCE_DIR}/resources ${KESTO_GENERATED_INCLUDE})
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/kesto.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/kesto.manifest;${CMAKE_SOURCE_DIR}/resources/kesto.ico;${CMAKE_SOURCE_DIR}/resources/resource_ids.h")

add_executable(kesto WIN32 ${KESTO_ENTRY_SOURCE} $<TARGET_OBJECTS:kesto_resources>)
target_link_libraries(kesto PRIVATE kesto_core)
target_compile_options(kesto PRIVATE ${KESTO_PRODUCT_OPTIONS})
target_link_options(kesto PRIVATE -mwindows -s)
set_target_properties(kesto PROPERTIES OUTPUT_NAME ${KESTO_LAUNCHER_NAME})

# The console twin for command-line tools: the same code linked for the
# console subsystem, so the standard streams are the console's.
add_executable(kesto-console ${KESTO_ENTRY_SOURCE} $<TARGET_OBJECTS:kesto_resources>)
target_link_libraries(kesto-console PRIVATE kesto_core)
target_compile_options(kesto-console PRIVATE ${KESTO_PRODUCT_OPTIONS})
target_link_options(kesto-console PRIVATE -mconsole -s)
set_target_properties(kesto-console PROPERTIES OUTPUT_NAME ${KESTO_LAUNCHER_NAME}-console)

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
