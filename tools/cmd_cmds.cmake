# lmrtool cmds encodes cues with the controller library and speaks the
# user's language as the program does.
target_link_libraries(lmrtool PRIVATE lumora_controller lumora_platform_posix)
