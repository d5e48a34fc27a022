# lmrtool cmds encodes cues with the controller library.
target_link_libraries(lmrtool PRIVATE lumora_controller)
