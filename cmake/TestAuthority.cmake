# Writes a certificate authority and a leaf for 127.0.0.1 that it signs into <folder>, unless they
# are there: ca.pem, leaf.key and leaf.pem. Made while configuring, since a test process that forks
# cannot run under the thread sanitizer.
function(morvane_test_authority folder)
    if(EXISTS "${folder}/leaf.pem")
        return()
    endif()
    find_program(OPENSSL openssl REQUIRED)
    file(MAKE_DIRECTORY "${folder}")
    file(WRITE "${folder}/leaf.ext" "subjectAltName=IP:127.0.0.1\n")
    set(ec -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes)
    execute_process(
        COMMAND "${OPENSSL}" req -x509 ${ec} -subj "/CN=test authority" -days 3650 -keyout ca.key
                -out ca.pem
        COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY "${folder}" OUTPUT_QUIET ERROR_QUIET)
    execute_process(
        COMMAND "${OPENSSL}" req ${ec} -subj "/CN=127.0.0.1" -keyout leaf.key -out leaf.csr
        COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY "${folder}" OUTPUT_QUIET ERROR_QUIET)
    execute_process(
        COMMAND "${OPENSSL}" x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial
                -days 3650 -extfile leaf.ext -out leaf.pem
        COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY "${folder}" OUTPUT_QUIET ERROR_QUIET)
endfunction()

# Gives the test program the folders of two such authorities, ours and a stranger's.
function(morvane_use_test_authorities target)
    set(root "${CMAKE_BINARY_DIR}/test_authorities")
    morvane_test_authority("${root}/ours")
    morvane_test_authority("${root}/stranger")
    target_compile_definitions(${target} PRIVATE MORVANE_TEST_AUTHORITIES="${root}")
endfunction()
