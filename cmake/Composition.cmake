# How the windows that hold a web view are composed: Qt Quick's software scene
# graph or OpenGL. bench/RESULTS.md has the figures behind the default.
set(MIRRORBOARD_COMPOSITION "software" CACHE STRING "Composition of the windows holding a web view: software or opengl")
set_property(CACHE MIRRORBOARD_COMPOSITION PROPERTY STRINGS software opengl)
if(NOT MIRRORBOARD_COMPOSITION MATCHES "^(software|opengl)$")
  message(FATAL_ERROR "MIRRORBOARD_COMPOSITION='${MIRRORBOARD_COMPOSITION}' must be software or opengl")
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS Quick)
