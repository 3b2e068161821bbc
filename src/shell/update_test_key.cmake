# cmake -DDIR=<folder> [-DNAME=<name>] -P update_test_key.cmake — a throwaway
# minisign key pair for the update and release tests (<name>.pub, <name>.key
# without a password; the name defaults to "test") and <name>_key.h, which
# compiles its public half in as the update key.
if(NOT NAME)
  set(NAME test)
endif()
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND minisign -G -W -f -p ${DIR}/${NAME}.pub -s ${DIR}/${NAME}.key
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "minisign could not make the test key pair")
endif()
execute_process(COMMAND base64 -w0 ${DIR}/${NAME}.pub OUTPUT_VARIABLE pub RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "base64 failed")
endif()
file(WRITE ${DIR}/${NAME}_key.h "#define DAYWEAVER_UPDATE_PUBKEY \"${pub}\"\n")
