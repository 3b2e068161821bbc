# The release key of a build: DAYWEAVER_UPDATE_PUBKEY_FILE, the path of the
# minisign public-key file that verifies updates, becomes
# DAYWEAVER_UPDATE_PUBKEY_BASE64 (the base64 of that file, as the program
# keeps it). Empty: no release key (a development build, with the placeholder
# key). A file that is missing or is not a minisign public key stops the
# configuration. Included by the top-level CMakeLists.txt; as a script
# (cmake -DDAYWEAVER_UPDATE_PUBKEY_FILE=… -P release_key.cmake) it prints
# the base64 it takes.
set(DAYWEAVER_UPDATE_PUBKEY_BASE64 "")
if(NOT "${DAYWEAVER_UPDATE_PUBKEY_FILE}" STREQUAL "")
  set(key_file "${DAYWEAVER_UPDATE_PUBKEY_FILE}")
  # A relative path counts from where cmake runs (as CMake itself takes an
  # untyped -DDAYWEAVER_UPDATE_PUBKEY_FILE=…; one given as :FILEPATH reaches
  # here as it was typed). The build keeps the full path, since its later
  # runs start in the build folder.
  if(NOT IS_ABSOLUTE "${key_file}")
    execute_process(COMMAND pwd OUTPUT_VARIABLE cwd OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(key_file "${cwd}/${key_file}")
    if(NOT CMAKE_SCRIPT_MODE_FILE)
      set_property(CACHE DAYWEAVER_UPDATE_PUBKEY_FILE PROPERTY VALUE "${key_file}")
    endif()
  endif()
  if(NOT EXISTS "${key_file}" OR IS_DIRECTORY "${key_file}")
    message(FATAL_ERROR "DAYWEAVER_UPDATE_PUBKEY_FILE: there is no file ${key_file}")
  endif()
  file(READ "${key_file}" key_text LIMIT 4096)
  # The .pub file minisign -G writes: a comment line, then "Ed", the key id
  # and the key (42 bytes) in base64.
  string(REGEX MATCH "^(untrusted comment: [^\n]*\n)?(RW[A-Za-z0-9+/]+)\n?$" key_match "${key_text}")
  string(LENGTH "${CMAKE_MATCH_2}" key_line_length)
  if(NOT key_match OR NOT key_line_length EQUAL 56)
    message(FATAL_ERROR "DAYWEAVER_UPDATE_PUBKEY_FILE: ${key_file} is not a minisign public-key file "
      "(the .pub file of minisign -G)")
  endif()
  execute_process(COMMAND base64 -w0 "${key_file}" OUTPUT_VARIABLE DAYWEAVER_UPDATE_PUBKEY_BASE64
    RESULT_VARIABLE key_rc)
  if(NOT key_rc EQUAL 0 OR DAYWEAVER_UPDATE_PUBKEY_BASE64 STREQUAL "")
    message(FATAL_ERROR "DAYWEAVER_UPDATE_PUBKEY_FILE: base64 could not read ${key_file}")
  endif()
  if(CMAKE_SCRIPT_MODE_FILE)
    message("${DAYWEAVER_UPDATE_PUBKEY_BASE64}")
  else()
    # A new key in the same file configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${key_file}")
  endif()
endif()
