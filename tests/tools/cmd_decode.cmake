# lmrtool decode from the command line: hex frames, a raw frame file, and
# the exit status for damaged frames and bad input.
set(decode_r0001 "35 55 55 55 55 35 33 35 33 55 33 33 33 33 35 33 33 35 33 55 33 33 35 35 55")
add_test(NAME lmrtool_decode_hex COMMAND lmrtool decode "${decode_r0001}")
set_tests_properties(lmrtool_decode_hex PROPERTIES
  PASS_REGULAR_EXPRESSION "^910090D0  symbols ok   checksum ok   lamp state: lit A\n$")

# The same frame as raw bytes (its symbol bytes are all printable ASCII),
# followed by the idle frame of pair A/B at 0.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/decode_two.frames
     "5UUUU5353U333353353U3355U5UUUU3S3UU5333553335333UU")
add_test(NAME lmrtool_decode_file
  COMMAND lmrtool decode --file ${CMAKE_CURRENT_BINARY_DIR}/decode_two.frames)
set_tests_properties(lmrtool_decode_file PROPERTIES
  PASS_REGULAR_EXPRESSION "^910090D0 [^\n]* lamp state: lit A\nE20101E0  symbols ok   checksum ok   tray positions: A 0, B 0\n$")

# The last data bit flipped: symbols still sound, the checksum not; exit 1.
add_test(NAME lmrtool_decode_damaged
  COMMAND sh -c "\"$<TARGET_FILE:lmrtool>\" decode \"$1\"; echo \"exit=$?\"" sh
          "35 55 55 55 55 35 33 35 33 55 33 33 33 33 35 33 33 35 33 55 33 33 35 35 35")
set_tests_properties(lmrtool_decode_damaged PROPERTIES
  PASS_REGULAR_EXPRESSION "^91009050  symbols ok   checksum BAD  lamp state: lit A\nexit=1\n$")

add_test(NAME lmrtool_decode_bad_input COMMAND lmrtool decode "35 55 zz")
set_tests_properties(lmrtool_decode_bad_input PROPERTIES WILL_FAIL TRUE)
