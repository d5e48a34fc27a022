# Fragments are read in name order, before lmrtool.cmake defines the
# target; the link is added once the folder is read.
cmake_language(DEFER CALL target_link_libraries lmrtool PRIVATE lumora_show)
