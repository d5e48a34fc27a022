# lmrtool render runs the program's WAVE playback into the file output.
target_link_libraries(lmrtool PRIVATE lumora_wave lumora_emuctl_controller lumora_platform_posix)
