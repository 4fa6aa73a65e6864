# SPDX-License-Identifier: Apache-2.0
# Small helpers shared by every room.
include(GoogleTest)
include(GNUInstallDirs)

# The tests' own sources are most of what a build compiles, and most of their cost is
# GoogleTest's macros and the headers: they are built without optimisation (the libraries
# they test keep the build's) and share one precompiled header, one with Qt's widget headers
# and one without (a header built for one set of flags serves only that set; the compiler
# warns when it cannot use one).
option(VYRN_TEST_PCH "Precompile GoogleTest's and Qt's headers once for every test" ON)
set(VYRN_TEST_COMPILE_OPTIONS -O0)

# ccache leaves every compile with a precompiled header uncached unless told that the
# header's macros and time stamps may be ignored (the header itself is still hashed).
function(vyrn_test_ccache target)
    if(VYRN_TEST_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
        set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
            CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
endfunction()

function(vyrn_test_pch_donor name)
    if(TARGET ${name})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Generated: holds the tests' precompiled header.\n")
    add_library(${name} STATIC ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_compile_options(${name} PRIVATE ${VYRN_TEST_COMPILE_OPTIONS})
    vyrn_test_ccache(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest ${ARGN})
    target_precompile_headers(${name} PRIVATE
        <gtest/gtest.h> <algorithm> <chrono> <filesystem> <fstream> <functional> <memory>
        <optional> <sstream> <string> <thread> <vector>)
    if(ARGN)
        target_precompile_headers(${name} PRIVATE
            <QApplication> <QComboBox> <QLabel> <QLineEdit> <QPushButton> <QTimer> <QWidget>)
    endif()
endfunction()

# vyrn_test_compile(target [QT]): the tests' compile options and shared precompiled header.
function(vyrn_test_compile target)
    target_compile_options(${target} PRIVATE ${VYRN_TEST_COMPILE_OPTIONS})
    vyrn_test_ccache(${target})
    if(NOT VYRN_TEST_PCH)
        return()
    endif()
    if(ARGV1 STREQUAL "QT")
        vyrn_test_pch_donor(vyrn_test_pch_qt Qt6::Widgets)
        target_precompile_headers(${target} REUSE_FROM vyrn_test_pch_qt)
    else()
        vyrn_test_pch_donor(vyrn_test_pch)
        target_precompile_headers(${target} REUSE_FROM vyrn_test_pch)
    endif()
endfunction()

# vyrn_add_test(NAME name LABEL room SOURCES ... LIBS ... [GUI] [LOCK resource])
# One GoogleTest executable, registered test by test in CTest under the room's label.
# GUI tests run on Qt's offscreen platform; tests with one LOCK never run at the same time.
function(vyrn_add_test)
    cmake_parse_arguments(T "GUI" "NAME;LABEL;LOCK" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    # Qt's widget libraries bring flags of their own (-fPIC): such tests take the Qt header.
    set(qt)
    if(T_GUI OR T_LIBS MATCHES "(^|;)(vyrn_ui|vyrn_app|Qt6::[A-Za-z]+)(;|$)")
        set(qt QT)
    endif()
    vyrn_test_compile(${T_NAME} ${qt})
    if(qt)
        # Loading the header costs more than this nearly empty file does.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    else()
        set_target_properties(${T_NAME} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
    if(T_GUI)
        # Widgets need a QApplication alive around the tests.
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vyrn_qt_test_main GTest::gtest)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    set(props LABELS ${T_LABEL} TIMEOUT 120)
    if(T_LOCK)
        list(APPEND props RESOURCE_LOCK ${T_LOCK})
    endif()
    if(T_GUI)
        list(APPEND props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# Gives an executable the project version as its file version: a section that
# GetFileVersionW reads back from the file itself. VersionStamp.h lets the program
# print the same text (--version). Rewritten only when the version changes, so a new
# version always reaches the programs and an unchanged one rebuilds nothing.
function(vyrn_stamp_version target)
    set(generated ${CMAKE_BINARY_DIR}/generated)
    file(CONFIGURE OUTPUT ${generated}/version_stamp.cpp CONTENT
"// Generated: the file version of the executable, read back by GetFileVersionW.
extern \"C\" __attribute__((used, section(\".vyrn_version\")))
const char vyrn_file_version[] = \"${PROJECT_VERSION}\";
")
    file(CONFIGURE OUTPUT ${generated}/VersionStamp.h CONTENT
"// Generated: the version stamped into this executable (see version_stamp.cpp).
#pragma once
extern \"C\" const char vyrn_file_version[];
")
    target_sources(${target} PRIVATE ${generated}/version_stamp.cpp)
    # A test's precompiled header would cost more than this one line.
    set_source_files_properties(${generated}/version_stamp.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_include_directories(${target} PRIVATE ${generated})
    if(WIN32)
        # On Windows the file version is the VERSIONINFO resource (what Explorer shows).
        set(numbers)
        foreach(part MAJOR MINOR PATCH TWEAK)
            if("${PROJECT_VERSION_${part}}" STREQUAL "")
                list(APPEND numbers 0)
            else()
                list(APPEND numbers ${PROJECT_VERSION_${part}})
            endif()
        endforeach()
        list(JOIN numbers "," binary)
        file(CONFIGURE OUTPUT ${generated}/${target}_version.rc CONTENT
"// Generated: the file version of ${target}.exe, read back by GetFileVersionW.
#include <winver.h>
1 VERSIONINFO
FILEVERSION ${binary}
PRODUCTVERSION ${binary}
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"000004b0\"
    BEGIN
      VALUE \"CompanyName\", \"Kelto\"
      VALUE \"FileDescription\", \"${PROJECT_DESCRIPTION}: ${target}\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"OriginalFilename\", \"${target}.exe\"
      VALUE \"ProductName\", \"${PROJECT_DESCRIPTION}\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x0000, 1200
  END
END
")
        target_sources(${target} PRIVATE ${generated}/${target}_version.rc)
    endif()
endfunction()

# vyrn_windows_program(target): on Windows, the program's icon (drawn from the one SVG at
# build time) and its application manifest: long paths, UTF-8 as the ANSI code page,
# Windows 10 and 11, per-monitor DPI awareness, no elevation.
function(vyrn_windows_program target)
    if(NOT WIN32)
        return()
    endif()
    set(generated ${CMAKE_BINARY_DIR}/generated)
    set(ico ${generated}/vyrntool.ico)
    if(NOT TARGET vyrn_windows_icon)
        find_program(RSVG_CONVERT rsvg-convert REQUIRED) # librsvg2-bin
        # ImageMagick 6 under the name Debian gives it, then the usual one.
        find_program(VYRN_IM_CONVERT NAMES convert-im6.q16 convert REQUIRED) # imagemagick
        set(svg ${PROJECT_SOURCE_DIR}/resources/vyrntool.svg)
        set(pngs)
        foreach(size 16 20 24 32 40 48 64 256)
            list(APPEND pngs ${generated}/icon-${size}.png)
        endforeach()
        set(commands)
        foreach(size 16 20 24 32 40 48 64 256)
            list(APPEND commands COMMAND ${RSVG_CONVERT} --width ${size} --height ${size}
                 --output ${generated}/icon-${size}.png ${svg})
        endforeach()
        add_custom_command(OUTPUT ${ico} ${commands}
            COMMAND ${VYRN_IM_CONVERT} ${pngs} ICO:${ico}
            DEPENDS ${svg} VERBATIM)
        add_custom_target(vyrn_windows_icon DEPENDS ${ico})
    endif()
    set(VYRN_PROGRAM ${target})
    set(VYRN_PROGRAM_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    set(VYRN_PROGRAM_DESCRIPTION "${PROJECT_DESCRIPTION}: ${target}")
    configure_file(${PROJECT_SOURCE_DIR}/dist/windows/program.manifest.in ${generated}/${target}.manifest @ONLY)
    file(CONFIGURE OUTPUT ${generated}/${target}_program.rc CONTENT
"// Generated: the icon Explorer shows and the manifest Windows reads.
#include <winuser.h>
IDI_ICON1 ICON \"${ico}\"
CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${generated}/${target}.manifest\"
")
    set_source_files_properties(${generated}/${target}_program.rc PROPERTIES
        OBJECT_DEPENDS "${ico};${generated}/${target}.manifest")
    target_sources(${target} PRIVATE ${generated}/${target}_program.rc)
    add_dependencies(${target} vyrn_windows_icon)
endfunction()
