# MIRRORBOARD_SANITIZE builds the whole tree with AddressSanitizer and
# UndefinedBehaviorSanitizer; scripts/sanitize runs the tests that do not start
# the web engine on such a build (Chromium's processes are not instrumented).
option(MIRRORBOARD_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(MIRRORBOARD_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "MIRRORBOARD_SANITIZE needs GCC or Clang")
  endif()
  # Any undefined behaviour ends the program, so a test cannot pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
