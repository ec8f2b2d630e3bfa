# Host build: the portable logic and its unit tests under ASan and UBSan,
# and the JNI call sequences against the machine's real JVM.
find_package(GTest REQUIRED)
include(GoogleTest)

set(KESTO_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

add_library(kesto_portable STATIC ${KESTO_PORTABLE_SOURCES})
target_include_directories(kesto_portable PUBLIC ${CMAKE_SOURCE_DIR} ${KESTO_JNI_INCLUDE} ${KESTO_JNI_INCLUDE}/linux)
target_compile_options(kesto_portable PUBLIC -Wall -Wextra ${KESTO_SANITIZE})
target_link_options(kesto_portable PUBLIC ${KESTO_SANITIZE})

file(GLOB KESTO_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp ${CMAKE_SOURCE_DIR}/tests/unit/support/*.cpp)
add_executable(kesto_unit_tests ${KESTO_UNIT_TESTS})
target_include_directories(kesto_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(kesto_unit_tests PRIVATE kesto_portable GTest::gtest_main)
# The settings-key test holds the README's settings reference to the table.
target_compile_definitions(kesto_unit_tests PRIVATE KESTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(kesto_unit_tests TEST_PREFIX "unit." DISCOVERY_TIMEOUT 60)

# The packagers' tools and their tests.
add_subdirectory(tools)
add_subdirectory(tests/tools)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/jvm/CMakeLists.txt)
    add_subdirectory(tests/jvm)
endif()
