# The device conversations (download, status) against a device and an operator that answer
# from the fuzzer's bytes, every rule of the conversation checked on every input.
add_library(vamo_fuzz_conversation STATIC scripted_device.cpp fuzz_library.cpp download_rig.cpp)
target_link_libraries(vamo_fuzz_conversation PUBLIC vamo_app)
target_include_directories(vamo_fuzz_conversation PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The rigs' own comparisons (each rule's check of what the conversation did) and their calls
# through function objects are no guidance for the fuzzer, and tracing them cost more than the
# conversation's steps: only the conversations and the code below them have their comparisons and
# indirect calls traced. The rigs' edges still count.
set(vamo_fuzz_rig_options -fno-sanitize-coverage=trace-cmp,indirect-calls)
target_compile_options(vamo_fuzz_conversation PRIVATE ${vamo_fuzz_rig_options})

vamo_add_fuzzer(download_rules download_rules_fuzzer.cpp)
target_link_libraries(download_rules PRIVATE vamo_fuzz_conversation)
target_compile_options(download_rules PRIVATE ${vamo_fuzz_rig_options})

vamo_add_fuzzer(status_rules status_rules_fuzzer.cpp)
target_link_libraries(status_rules PRIVATE vamo_fuzz_conversation)
target_compile_options(status_rules PRIVATE ${vamo_fuzz_rig_options})
