# Each subsystem folder holds portable logic (name.cpp) and Win32 glue
# (name_win32.cpp); a header whose interface needs <windows.h> is
# win32/name.h, still implemented by name_win32.cpp. New files are picked up
# by the globs.
set(KESTO_SUBSYSTEMS base launcher settings runtime vmhost instance splash ui)

set(KESTO_PORTABLE_SOURCES "")
set(KESTO_GLUE_SOURCES "")
foreach(sub IN LISTS KESTO_SUBSYSTEMS)
    file(GLOB all CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${sub}/*.cpp")
    file(GLOB glue CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${sub}/*_win32.cpp")
    # Sources under win32/ would be built by nothing; say so instead of
    # failing at the link.
    file(GLOB misplaced CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${sub}/win32/*.cpp")
    if(misplaced)
        message(FATAL_ERROR "Win32 glue is ${sub}/NAME_win32.cpp (only headers go under ${sub}/win32/): ${misplaced}")
    endif()
    set(portable ${all})
    if(glue)
        list(REMOVE_ITEM portable ${glue})
    endif()
    list(APPEND KESTO_PORTABLE_SOURCES ${portable})
    list(APPEND KESTO_GLUE_SOURCES ${glue})
endforeach()
# The entry function, the lean C++ runtime and the lazy imports go only into
# the product executable.
set(KESTO_ENTRY_SOURCE "${CMAKE_SOURCE_DIR}/launcher/entry_win32.cpp"
                       "${CMAKE_SOURCE_DIR}/base/lean_runtime_win32.cpp"
                       "${CMAKE_SOURCE_DIR}/base/lazy_imports_win32.cpp")
list(REMOVE_ITEM KESTO_GLUE_SOURCES ${KESTO_ENTRY_SOURCE})
