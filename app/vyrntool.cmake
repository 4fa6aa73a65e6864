# SPDX-License-Identifier: Apache-2.0
# The program itself.
add_library(vyrn_app STATIC KeltoVyrnToolApp.h KeltoVyrnToolApp.cpp QuitOnSignal.h Arguments.h DesktopTheme.h
    StopError.h StopErrorCommon.cpp ToolkitSettings.h)
if(WIN32)
    target_sources(vyrn_app PRIVATE QuitOnSignalWindows.cpp ArgumentsWindows.cpp DesktopThemeWindows.cpp StopErrorWindows.cpp
        ToolkitSettingsWindows.cpp)
    target_link_libraries(vyrn_app PRIVATE shell32)
else()
    target_sources(vyrn_app PRIVATE QuitOnSignalPosix.cpp ArgumentsPosix.cpp DesktopThemePosix.cpp StopErrorPosix.cpp
        ToolkitSettingsPosix.cpp)
    # The desktop portal's colour scheme.
    target_link_libraries(vyrn_app PRIVATE Qt6::DBus)
endif()
target_include_directories(vyrn_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyrn_app PUBLIC vyrn_ui Qt6::Widgets)

add_executable(vyrntool main.cpp)
target_link_libraries(vyrntool PRIVATE vyrn_app)
vyrn_stamp_version(vyrntool)
vyrn_windows_program(vyrntool)
# A window program on Windows: started from the Start menu without a console beside it.
set_target_properties(vyrntool PROPERTIES WIN32_EXECUTABLE ON)
install(TARGETS vyrntool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
