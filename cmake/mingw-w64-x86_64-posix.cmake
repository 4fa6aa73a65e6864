# SPDX-License-Identifier: Apache-2.0
# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix. The posix thread
# model is the one whose libstdc++ has std::mutex, std::condition_variable and std::future.
# Libraries are looked up only in the mingw tree and in the folders scripts/windows-deps.sh
# fills (VYRN_WINDOWS_DEPS), and in the Windows SDK when VYRN_WINDOWS_SDK names one: never in
# /usr, whose headers and libraries are Linux ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(DEFINED ENV{VYRN_WINDOWS_DEPS})
    set(deps $ENV{VYRN_WINDOWS_DEPS})
else()
    set(deps ${CMAKE_CURRENT_LIST_DIR}/../build-win-deps)
endif()
foreach(dep gtest pugixml nlohmann-json zlib libsodium libpq mosquitto)
    list(APPEND CMAKE_FIND_ROOT_PATH ${deps}/${dep})
endforeach()
if(DEFINED ENV{VYRN_WINDOWS_SDK})
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VYRN_WINDOWS_SDK}/qt6 $ENV{VYRN_WINDOWS_SDK}/pugixml)
    # Qt's host tools (moc, rcc, lrelease) are the Linux ones of the same version.
    set(QT_HOST_PATH /usr CACHE PATH "")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file per program: without the mingw runtime DLLs beside it Wine (and Windows) refuse
# to start it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The wide Win32 calls by default; UTF-8 stays the program's own text.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# gmtime_r and localtime_r, which mingw-w64 declares under this name.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# printf as C99 has it (%zu, %td, %lld), not the older one of msvcrt.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
