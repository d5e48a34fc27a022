# lmrtool decode reads the data track out of sound files with libsndfile.
target_link_libraries(lmrtool PRIVATE lumora_wave)
