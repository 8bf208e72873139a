# One program of the suite from the folder it lives in: the executable built
# from main.cpp on its window library, the window icon compiled into that
# library, the version block configured from <name>.rc.in, the install rule.
#
#   mirrorboard_add_program(<name> WINDOW <window library> ICON <drawing in packaging/icons>)
function(mirrorboard_add_program name)
  cmake_parse_arguments(P "" "WINDOW;ICON" "" ${ARGN})

  # The window icon, the same 48 x 48 picture as the executable's.
  qt_add_resources(${P_WINDOW} "${P_WINDOW}_icons"
    PREFIX "/icons" BASE "${PROJECT_SOURCE_DIR}/packaging/icons"
    FILES "${PROJECT_SOURCE_DIR}/packaging/icons/${P_ICON}-48.png")

  add_executable(${name} WIN32 main.cpp)
  # The start every main() runs; the editions' window libraries bring the
  # engine's part of it.
  target_link_libraries(${name} PRIVATE ${P_WINDOW} app project_options)

  # Configured everywhere so that it can be checked; compiled where it means something.
  configure_file("${name}.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc" @ONLY)
  if(WIN32)
    target_sources(${name} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
  endif()

  install(TARGETS ${name} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endfunction()
