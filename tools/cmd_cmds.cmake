# lmrtool cmds encodes cues with the controller library. The dispatcher's
# target is made by a later fragment, so link at the end of this folder.
cmake_language(DEFER CALL target_link_libraries lmrtool PRIVATE lumora_controller)
