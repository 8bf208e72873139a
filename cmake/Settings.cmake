# Build-time settings: the only configuration the programs have.

set(MIRRORBOARD_REDIRECT_HOST1 "127.0.0.1:8081" CACHE STRING "Redirect host 1 (also serves the update script)")
set(MIRRORBOARD_REDIRECT_HOST2 "127.0.0.1:8082" CACHE STRING "Redirect host 2")
set(MIRRORBOARD_REDIRECT_HOST3 "127.0.0.1:8083" CACHE STRING "Redirect host 3")
set(MIRRORBOARD_RELEASE_HOST "127.0.0.1:8081" CACHE STRING "Host of the release page")
set(MIRRORBOARD_DOWNLOAD_HOST "127.0.0.1:8081" CACHE STRING "Host of the download list")
set(MIRRORBOARD_CONTACT_EMAIL "lumora-publisher@example.com" CACHE STRING "Contact e-mail address")
set(MIRRORBOARD_TOOL_NAME "C++/Qt" CACHE STRING "Development tool named on the start pages")

# A host goes verbatim into web addresses and start pages, so only a plain
# name, IPv4 address or either with a port is accepted.
set(_host_re "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$")
foreach(_var MIRRORBOARD_REDIRECT_HOST1 MIRRORBOARD_REDIRECT_HOST2 MIRRORBOARD_REDIRECT_HOST3
             MIRRORBOARD_RELEASE_HOST MIRRORBOARD_DOWNLOAD_HOST)
  set(_value "${${_var}}")
  if(_value STREQUAL "")
    message(FATAL_ERROR "${_var} is empty: give a host as name or name:port")
  endif()
  if(NOT _value MATCHES "${_host_re}")
    message(FATAL_ERROR "${_var}='${_value}' is not a host: give name or name:port "
                        "(letters, digits, dots and hyphens; no spaces, slashes or scheme)")
  endif()
  if(_value MATCHES ":([0-9]+)$")
    set(_port "${CMAKE_MATCH_1}")
    if(_port LESS 1 OR _port GREATER 65535)
      message(FATAL_ERROR "${_var}='${_value}' has a port outside 1-65535")
    endif()
  endif()
endforeach()

if(NOT MIRRORBOARD_CONTACT_EMAIL MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
  message(FATAL_ERROR "MIRRORBOARD_CONTACT_EMAIL='${MIRRORBOARD_CONTACT_EMAIL}' is not an e-mail address")
endif()

if(NOT MIRRORBOARD_TOOL_NAME MATCHES "^[A-Za-z0-9+#/._ -]+$")
  message(FATAL_ERROR "MIRRORBOARD_TOOL_NAME='${MIRRORBOARD_TOOL_NAME}' must be a non-empty name "
                      "of letters, digits, spaces and + # / . _ -")
endif()
