# vamo-cli run as its user runs it, one process per command, in a copy of the sample data whose
# folder name is in three scripts: the data tools, the download image and (where the build has
# them) the device commands against the in-process simulated device. On a cross build the
# commands run through the build's emulator (Wine).
#
#   cmake -DCLI=vamo-cli -DRUNNER="wine64|args" -DDATA=data-folder -DWORK=scratch-folder
#         [-DDEVICE_COMMANDS="download|status"] -P cli_session.cmake
# (lists separated by "|", which a test's command line keeps whole)

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" runner "${RUNNER}")
string(REPLACE "|" ";" DEVICE_COMMANDS "${DEVICE_COMMANDS}")
set(folder "${WORK}/Données Данные データ")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${folder}")
file(GLOB data_files "${DATA}/*.mcb" "${DATA}/*.spb" "${DATA}/*.txt" "${DATA}/*.bmp"
     "${DATA}/*.def" "${DATA}/*.wav")
file(COPY ${data_files} DESTINATION "${folder}")

set(failures 0)
# vamo_cli(EXIT code MATCH regex [ERROR regex] ARGS ...): runs vamo-cli with the arguments; its exit
# code must be code, its standard output (line ends as LF) must match MATCH and its standard
# error ERROR (when given).
function(vamo_cli)
  cmake_parse_arguments(ARG "" "EXIT;MATCH;ERROR" "ARGS" ${ARGN})
  # Into files, not pipes: a Wine server started by the command keeps its pipes open for seconds
  # after the command has ended.
  execute_process(COMMAND ${runner} "${CLI}" ${ARG_ARGS} RESULT_VARIABLE code TIMEOUT 60
                  OUTPUT_FILE "${WORK}/out.txt" ERROR_FILE "${WORK}/err.txt")
  file(READ "${WORK}/out.txt" out)
  file(READ "${WORK}/err.txt" err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  if(NOT DEFINED ARG_ERROR)
    set(ARG_ERROR ".*")
  endif()
  list(JOIN ARG_ARGS " " shown)
  if(NOT code STREQUAL ARG_EXIT OR NOT out MATCHES "${ARG_MATCH}" OR NOT err MATCHES "${ARG_ERROR}")
    message(SEND_ERROR "vamo-cli ${shown}\n  exit ${code} (wanted ${ARG_EXIT}), output:\n${out}${err}"
                       "  wanted to match: ${ARG_MATCH}; on stderr: ${ARG_ERROR}")
  else()
    message(STATUS "ok: vamo-cli ${shown}")
  endif()
endfunction()

vamo_cli(EXIT 0 MATCH "^[^\n]*Données Данные データ: clean\n$"
         ARGS check "${folder}")
vamo_cli(EXIT 0 MATCH "\"displayName\": \"Русский\""
         ARGS dump "${folder}/language.def")
vamo_cli(EXIT 0 MATCH "\"applied\": true" ARGS dump "${folder}/Deu.txt")
vamo_cli(EXIT 0 MATCH "\"frameCounts\"" ARGS image --data "${folder}" P1 T120 W P2)
vamo_cli(EXIT 0 MATCH "\"controlChecksum\"" ARGS image --data "${folder}" --selftest)
vamo_cli(EXIT 1 MATCH "^$" ERROR "^vamo-cli image: cannot read [^\n]*\n$"
         ARGS image --data "${folder}/missing" P1)
# One exit status per kind of fault, and every message names its command: a file refused is 1,
# a command line that is wrong 2, CLI11's own errors too.
vamo_cli(EXIT 1 MATCH "^$" ERROR "^vamo-cli dump: [^\n]*missing.mcb: can't be opened\n$"
         ARGS dump "${folder}/missing.mcb")
vamo_cli(EXIT 1 MATCH "^$" ERROR "^vamo-cli export: [^\n]*: can't be opened\n$"
         ARGS export "${folder}/missing.mcb" -o "${WORK}/out.json")
vamo_cli(EXIT 2 MATCH "^$" ERROR "^vamo-cli check: " ARGS check)
vamo_cli(EXIT 2 MATCH "^$" ERROR "^vamo-cli image: T0: a pause is 1 to 6059 seconds"
         ARGS image --data "${folder}" T0)
vamo_cli(EXIT 2 MATCH "^$" ERROR "^vamo-cli build lang: " ARGS build lang --nonsense)

# Written into a folder of that name too: a generated data set, checked clean.
vamo_cli(EXIT 0 MATCH "^$" ARGS generate stress "${folder}/stress")
vamo_cli(EXIT 0 MATCH ": clean\n$" ARGS check "${folder}/stress")

if("download" IN_LIST DEVICE_COMMANDS)
  # The list loaded (its checksums checked) and started, in the folder's language.
  vamo_cli(EXIT 0 MATCH "progress 3/3\n.*\nstarted\n$"
           ARGS download --data "${folder}" --device sim --start P1)
  vamo_cli(EXIT 1 MATCH "^refused\n$" ARGS download --data "${folder}" --device sim P9999)
  vamo_cli(EXIT 2 MATCH "^$" ERROR "^vamo-cli download: --start-item is gone[^\n]*--start-at 2\n$"
           ARGS download --data "${folder}" --device sim --start-item 1 P1 W)
  vamo_cli(EXIT 2 MATCH "^$" ERROR "^vamo-cli download: --speed acts on --device sim only"
           ARGS download --data "${folder}" --device hid --speed 5 P1)
endif()
if("status" IN_LIST DEVICE_COMMANDS)
  # A fresh simulated device in process: idle, ready.
  vamo_cli(EXIT 0 MATCH "^Idle\n" ARGS status --data "${folder}" --device sim)
endif()
