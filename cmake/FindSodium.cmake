# SPDX-License-Identifier: Apache-2.0
# libsodium as Sodium::Sodium: Debian's package on Linux, the static build of
# scripts/windows-deps.sh in the cross build (found through CMAKE_FIND_ROOT_PATH).
find_path(Sodium_INCLUDE_DIR sodium.h)
if(WIN32)
    find_library(Sodium_LIBRARY NAMES libsodium.a sodium)
else()
    find_library(Sodium_LIBRARY NAMES sodium)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Sodium REQUIRED_VARS Sodium_LIBRARY Sodium_INCLUDE_DIR)
if(Sodium_FOUND AND NOT TARGET Sodium::Sodium)
    add_library(Sodium::Sodium UNKNOWN IMPORTED)
    set_target_properties(Sodium::Sodium PROPERTIES IMPORTED_LOCATION "${Sodium_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${Sodium_INCLUDE_DIR}")
    if(WIN32)
        # The static library's symbols carry no dllimport.
        set_property(TARGET Sodium::Sodium PROPERTY INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
    endif()
endif()
mark_as_advanced(Sodium_INCLUDE_DIR Sodium_LIBRARY)
