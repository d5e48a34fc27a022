# lmrtool play runs the playback engine on liblmrtime's clock and the
# transport that lmr32's start-up would choose.
target_link_libraries(lmrtool PRIVATE lumora_playback_lmrtime lumora_transport_select)
