# cmake -DDIR=<folder> -P update_test_key.cmake — a throwaway minisign key pair
# for the real-window update test (test.pub, test.key without a password) and
# test_key.h, which compiles its public half in as the update key.
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND minisign -G -W -f -p ${DIR}/test.pub -s ${DIR}/test.key
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "minisign could not make the test key pair")
endif()
execute_process(COMMAND base64 -w0 ${DIR}/test.pub OUTPUT_VARIABLE pub RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "base64 failed")
endif()
file(WRITE ${DIR}/test_key.h "#define DAYWEAVER_UPDATE_PUBKEY \"${pub}\"\n")
