# One libFuzzer target per data file reader; seed corpora in fuzz/corpus/<target>/.
vamo_add_fuzzer(library_reader library_reader_fuzzer.cpp)
vamo_add_fuzzer(protocol_reader protocol_reader_fuzzer.cpp)
vamo_add_fuzzer(language_text_reader language_text_reader_fuzzer.cpp)
vamo_add_fuzzer(language_list_reader language_list_reader_fuzzer.cpp)
vamo_add_fuzzer(settings_reader settings_reader_fuzzer.cpp)
vamo_add_fuzzer(list_file_reader list_file_reader_fuzzer.cpp)
