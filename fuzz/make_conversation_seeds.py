#!/usr/bin/env python3
"""Writes the seed corpora of the two conversation fuzzers, one file for each road through the
steps of the download and the status dialog:

    fuzz/make_conversation_seeds.py        (from the top of the tree)

The bytes follow the order in which the fuzzers take them (download_rules_fuzzer.cpp,
status_rules_fuzzer.cpp, scripted_device.cpp): the list or the settings first, then, as
the conversation goes, one byte for each read of the device (what it answers, then the answer's
fields), for each question put to the operator, and for each action of the operator between
calls (a tick, a click, the close box). A zero is the common case everywhere: a tick, the proper
answer, an idle device of a sufficient version, a matching comparison, an acknowledged start,
Abort. With VAMO_FUZZ_TRACE=1 a fuzzer prints the road an input takes.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Operator actions (the byte modulo 16); every other value is a tick.
TICK, START, CLOSE, BOX = 0x00, 0x0B, 0x0C, 0x0D
WRC = 0x0B  # the status dialog's WRCButton takes the place of Start

# Reads: the low three bits; (b & 0x18) == 0x18 also loses the next write, with 0x40 the write
# after next instead (the Poll after a command), and with 0x20 that lost write unplugs the device
# for good.
ANSWER, NONSENSE, EMPTY, TIMEOUT, UNPLUG, REPEAT, PATCH = 0, 2, 3, 4, 5, 6, 7
LOSE_WRITE = 0x18
LOSE_WRITE_AFTER_NEXT = 0x58
UNPLUG_AT_LOST_WRITE = 0x20

# Base-state answers: the first byte picks state (low three bits: 0 idle, 1 state 15, 4 state
# 17, 5 state 18, 6 state 20), version (bits 3-5: 7 is 0.9.9.9, 6 is 2.5.0.3) and the stored-run
# flag (bit 6); the second byte is the power.
IDLE, FINISHED, RUNNING, RUNNING18, WAITING = 0x00, 0x01, 0x04, 0x05, 0x06
OLD, NEWER, STORED = 0x38, 0x30, 0x40

# Warning answers.
ABORT, CONTINUE, UNANSWERED = 0, 2, 3


def base(state=IDLE, power=0x78):
    return [ANSWER, state, power]


def download_header(items, mode_x=False, start_item=0, plugged=True):
    out = [len(items)]
    for item in items:
        if item[0] == "P":
            out += [0, item[1]]
        elif item[0] == "T":
            out += [2, item[1]]
        else:
            out += [3]
    out.append(0)  # the selected line
    out.append((1 if mode_x else 0) | (0 if plugged else 2))
    out.append(start_item)
    return out


ONE = [("P", 1)]  # three distinct steps: info head, one frame of each section
LOAD_ONE = [TICK] * 4  # control, index and therapy frames, QueryChecksums
COMPARE = [TICK, ANSWER, 0]  # the comparison's Poll, a matching answer
ACK = [START, TICK, ANSWER, 0]


def seed_download():
    connect = [ANSWER]
    s = {}
    s["idle-load-start"] = download_header(ONE) + connect + [TICK] + base() + LOAD_ONE + COMPARE + ACK
    s["state15-load-start"] = (download_header(ONE) + connect + [TICK] + base(FINISHED) + LOAD_ONE
                               + COMPARE + ACK)
    s["start-refused"] = (download_header(ONE) + connect + [TICK] + base() + LOAD_ONE + COMPARE
                          + [START, TICK, ANSWER, 3, CLOSE])
    s["loaded-then-close"] = download_header(ONE) + connect + [TICK] + base() + LOAD_ONE + COMPARE + [CLOSE]
    s["version-too-old"] = download_header(ONE) + connect + [TICK] + base(OLD) + [TICK]
    s["version-2503"] = download_header(ONE) + connect + [TICK] + base(NEWER) + LOAD_ONE + COMPARE + ACK
    s["running-abort-idle"] = (download_header(ONE) + connect + [TICK] + base(RUNNING) + [ABORT]
                               + [TICK] + [TICK] + base() + LOAD_ONE + COMPARE + ACK)
    s["running-abort-still-busy"] = (download_header(ONE) + connect + [TICK] + base(RUNNING)
                                     + [ABORT, TICK, TICK] + base(WAITING) + [ABORT, TICK, TICK]
                                     + base() + LOAD_ONE + COMPARE + ACK)
    s["running-continue"] = download_header(ONE) + connect + [TICK] + base(RUNNING18) + [CONTINUE]
    s["running-unanswered"] = download_header(ONE) + connect + [TICK] + base(RUNNING) + [UNANSWERED]
    s["therapies-differ-once"] = (download_header(ONE) + connect + [TICK] + base() + LOAD_ONE
                                  + [TICK, ANSWER, 0x08] + [TICK, TICK] + COMPARE + ACK)
    s["counts-differ-once"] = (download_header(ONE) + connect + [TICK] + base() + LOAD_ONE
                               + [TICK, ANSWER, 0x01] + [TICK, TICK] + COMPARE + ACK)
    s["three-comparisons-differ"] = (download_header(ONE) + connect + [TICK] + base() + LOAD_ONE
                                     + [TICK, ANSWER, 0x02] + [TICK, TICK, TICK, ANSWER, 0x06]
                                     + [TICK, TICK, TICK, TICK, ANSWER, 0x02, TICK])
    s["no-device"] = download_header(ONE, plugged=False) + [0, TICK]
    s["device-comes-late"] = download_header(ONE, plugged=False) + [1] + connect + [TICK] + base() + LOAD_ONE + COMPARE + ACK
    s["unplugged-at-base-state"] = download_header(ONE) + connect + [TICK, UNPLUG, TICK]
    s["empty-base-state"] = download_header(ONE) + connect + [TICK, EMPTY, 0, 0, TICK]
    s["wrong-connect-reply"] = download_header(ONE) + [PATCH, 0, 0x00, TICK]
    s["connect-times-out"] = download_header(ONE) + [TIMEOUT, TICK]
    s["base-state-times-out"] = download_header(ONE) + connect + [TICK, TIMEOUT, TICK]
    s["comparison-times-out"] = (download_header(ONE) + connect + [TICK] + base() + LOAD_ONE
                                 + [TICK, TIMEOUT] + [TICK] * 12)
    s["comparison-repeated"] = (download_header(ONE) + connect + [TICK] + base() + LOAD_ONE
                                + [TICK, REPEAT] + [TICK] * 12)
    s["start-poll-times-out"] = (download_header(ONE) + connect + [TICK] + base() + LOAD_ONE
                                 + COMPARE + [START, TICK, TIMEOUT, CLOSE])
    s["write-lost-in-load"] = (download_header(ONE) + connect + [TICK, ANSWER | LOSE_WRITE, 0, 0x78]
                               + LOAD_ONE + [TICK, ANSWER, 0x08] + [TICK, TICK] + COMPARE + ACK)
    s["write-lost-unplugged-in-load"] = (download_header(ONE) + connect
                                         + [TICK, ANSWER | LOSE_WRITE | UNPLUG_AT_LOST_WRITE, 0, 0x78]
                                         + [TICK, TICK])
    s["abort-lost-unplugged-closes-at-800"] = (download_header(ONE) + connect
                                               + [TICK, ANSWER | LOSE_WRITE | UNPLUG_AT_LOST_WRITE,
                                                  RUNNING, 0x78, ABORT, TICK, TICK])
    s["base-state-poll-lost"] = download_header(ONE) + [ANSWER | LOSE_WRITE_AFTER_NEXT, TICK, TIMEOUT, TICK]
    s["close-box-in-transfer"] = download_header(ONE) + connect + [TICK] + base() + [TICK, BOX, TICK]
    s["start-before-loaded"] = download_header(ONE) + connect + [TICK] + base() + [START, TICK, START] + LOAD_ONE + COMPARE + ACK
    s["self-test-mode-x"] = (download_header([("P", 14)], mode_x=True) + connect + [TICK] + base()
                             + LOAD_ONE + COMPARE + ACK)
    s["pauses-and-waits"] = (download_header([("T", 3), ("W",), ("T", 200)]) + connect + [TICK] + base()
                             + [TICK, TICK] + COMPARE + ACK)
    s["program-pause-wait-start-2"] = (download_header([("P", 3), ("T", 10), ("W",), ("P", 1)], start_item=3)
                                       + connect + [TICK] + base(0x80, 0x74) + [TICK] * 5 + COMPARE + ACK)
    big = [("P", 4)] * 8  # 1024 index entries, 128 therapies
    s["largest-image"] = download_header(big) + connect + [TICK] + base() + [TICK] * 50 + COMPARE + ACK
    s["too-many-therapies"] = download_header([("P", 8), ("P", 9), ("P", 10), ("P", 11), ("P", 4)]) + [TICK]
    s["too-many-steps"] = download_header([("P", 5)]) + [TICK]
    s["unknown-program"] = download_header([("P", 0), ("P", 16)]) + [TICK]
    s["steps-outside-table"] = download_header([("P", 13)]) + [TICK]
    s["empty-list"] = download_header([]) + connect + [TICK] + base() + [TICK, TICK] + COMPARE + ACK
    return s


def status_header(items=3, mode_x=False, plugged=True):
    return [(1 if mode_x else 0) | (0 if plugged else 2), items]


def run_state(state=0x00, item=1, power=0x78, total=0x78):
    """A run-state answer: state by the low three bits (0 state 17, 1 state 18, 2 state 20,
    4 state 5, 5 state 0, 6 state 15), the current item above them."""
    return [ANSWER, state | (item << 3), power, total]


def context(words, current=1):
    """A context answer; words: 0x00 + 4n program n+1, 0x01 + 4n a pause of 10n seconds, 0x02 a
    wait."""
    return [ANSWER, len(words), current] + words


def seed_status():
    s = {}
    idle = [TICK] + base()
    s["idle-no-stored-run"] = status_header() + idle + [TICK, TICK, CLOSE]
    s["state15-no-stored-run"] = status_header() + [TICK] + base(FINISHED) + [CLOSE]
    s["no-device-then-found"] = status_header(plugged=False) + [0, TICK, 0, TICK, 0, TICK, 1] + idle + [CLOSE]
    s["empty-base-state"] = status_header() + [TICK, EMPTY, 0, 0, TICK, TICK, EMPTY, 0, 0] + [TICK, TICK] + base()
    s["low-power-then-empty"] = (status_header() + [TICK] + base(IDLE, 0x6F) + [CLOSE]
                                 + [TICK, EMPTY, 0, 0, CLOSE])
    s["power-112-then-empty"] = (status_header() + [TICK] + base(IDLE, 0x70) + [CLOSE]
                                 + [TICK, EMPTY, 0, 0, CLOSE])
    s["wrong-length"] = status_header() + [TICK, PATCH, 0, 0x78, 1, 0x10, TICK, TICK] + base()
    s["wrong-first-byte"] = status_header() + [TICK, PATCH, 0, 0x78, 0, 0x00, TICK, TICK] + base()
    s["base-state-times-out"] = status_header() + [TICK, TIMEOUT, TICK, TICK] + base()
    s["version-too-old"] = status_header() + [TICK] + base(OLD) + [TICK]
    s["version-2503"] = status_header() + [TICK] + base(NEWER) + [CLOSE]
    restart = (status_header() + [TICK] + base(IDLE | STORED) + [TICK] + context([0x05, 0x00, 0x02])
               + [WRC, 0]  # the restart's download, at item 1
               + [ANSWER, TICK] + base() + LOAD_ONE + COMPARE + ACK)
    s["restart-offer-download"] = restart + [TICK, TICK] + base(RUNNING) + [TICK] + context([0x05, 0x00, 0x02], 2) + [CLOSE]
    s["restart-offer-download-fails"] = (status_header() + [TICK] + base(IDLE | STORED) + [TICK]
                                         + context([0x05, 0x00, 0x02]) + [WRC, 0, ANSWER, TICK, EMPTY, 0, 0, TICK, TICK, TICK] + base() + [CLOSE])
    s["restart-dropped-quitting"] = (status_header() + [TICK] + base(IDLE | STORED) + [TICK]
                                     + context([0x05, 0x00, 0x02]) + [WRC, 0xFF])
    s["no-restart-offer"] = (status_header() + [TICK] + base(IDLE | STORED) + [TICK]
                             + context([0x00, 0x05, 0x02], 2) + [WRC, TICK, CLOSE])
    s["restart-from-item-0"] = (status_header() + [TICK] + base(FINISHED | STORED) + [TICK]
                                + context([0x05, 0x02, 0x08], 0) + [WRC, 0xFE])
    running = status_header() + [TICK] + base(RUNNING) + [TICK] + context([0x05, 0x00, 0x02, 0x04])
    cycle = [TICK, TICK]  # QueryRunState, then the Poll
    s["run-wait-continue-end"] = (running + cycle + run_state(0, 2) + [WRC] + cycle + run_state(2, 2)
                                  + cycle + run_state(2, 3) + [WRC] + cycle + run_state(1, 4)
                                  + cycle + run_state(5, 4) + [TICK, TICK] + base() + [CLOSE])
    s["run-three-empties"] = (running + cycle + run_state() + cycle + [EMPTY, 0, 0, 0] + cycle
                              + [EMPTY, 0, 0, 0] + cycle + [EMPTY, 0, 0, 0] + [TICK, TICK]
                              + base(RUNNING) + [TICK] + context([0x00]) + cycle + [EMPTY, 0, 0, 0]
                              + cycle + run_state() + [CLOSE])
    s["run-wrong-header-and-type"] = (running + cycle + [PATCH, 0, 0x78, 0x78, 0, 0x00] + cycle
                                      + [PATCH, 0, 0x78, 0x78, 4, 0x00] + cycle + run_state() + [CLOSE])
    s["run-state15-ends"] = running + cycle + run_state() + cycle + run_state(6) + [TICK, TICK] + base(FINISHED)
    s["run-total-zero"] = running + cycle + run_state(0, 1, 0x78, 0) + cycle + run_state(2, 1, 0x78, 0) + [CLOSE]
    s["run-unplug-wait-not-sent"] = running + cycle + run_state() + cycle + [UNPLUG, WRC, 0, TICK, 0, TICK, 1, TICK] + base() + [CLOSE]
    s["run-close-box"] = running + cycle + run_state() + [BOX]
    s["run-poll-times-out"] = running + cycle + [TIMEOUT] + cycle + run_state() + [CLOSE]
    s["run-stops-answering"] = (running + cycle + run_state() + cycle + [TIMEOUT] + cycle + [EMPTY, 0, 0, 0]
                                + cycle + [TIMEOUT] + [TICK, TICK, TIMEOUT, TICK, TICK] + base(RUNNING)
                                + [TICK] + context([0x00]) + cycle + run_state() + [CLOSE])
    s["context-poll-lost"] = (status_header() + [TICK, ANSWER | LOSE_WRITE_AFTER_NEXT, RUNNING, 0x78]
                              + [TICK, TIMEOUT, TICK, TICK] + base() + [CLOSE])
    s["run-poll-lost-unplugged"] = (running + cycle
                                    + [ANSWER | LOSE_WRITE_AFTER_NEXT | UNPLUG_AT_LOST_WRITE] + run_state()[1:]
                                    + cycle + [TICK] * 4)
    s["context-24-items"] = (status_header() + [TICK] + base(RUNNING) + [TICK]
                             + context([0x00, 0x05, 0x02, 0x07, 0x12] * 4 + [0x00, 0x03, 0x34, 0x02], 22)
                             + cycle + run_state() + [CLOSE])
    s["context-invalid"] = (status_header() + [TICK] + base(RUNNING) + [TICK, PATCH, 2, 1, 0x00, 0x00, 4, 0x00]
                            + [TICK, TICK] + base() + [CLOSE])
    # Ended run states from a device whose base state says it runs: before any run, three in a
    # row (the notice), then it runs and ends; and after a run, its end and two more.
    again = [TICK, TICK] + base(RUNNING) + [TICK] + context([0x05, 0x00, 0x02, 0x04])
    s["run-states-contradict"] = (running + cycle + run_state(5) + again + cycle + run_state(6)
                                  + again + cycle + run_state(5) + again + cycle + run_state(5)
                                  + again + cycle + run_state(0, 2) + cycle + run_state(5)
                                  + [TICK, TICK] + base() + [CLOSE])
    s["run-ends-then-contradicts"] = (running + cycle + run_state() + cycle + run_state(5) + again
                                      + cycle + run_state(5) + again + cycle + run_state(6)
                                      + again + cycle + run_state(2) + [CLOSE])
    s["wait-mode-none-click"] = running + [WRC] + cycle + run_state() + [CLOSE]
    s["three-openings"] = (status_header() + [TICK] + base(IDLE | STORED) + [TICK] + context([0x05]) + [CLOSE]
                           + [TICK] + base(RUNNING) + [TICK] + context([0x00]) + cycle + run_state() + [CLOSE]
                           + [TICK] + base() + [CLOSE])
    return s


def write(name, seeds):
    folder = os.path.join(HERE, "corpus", name)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    for seed, data in seeds.items():
        with open(os.path.join(folder, seed), "wb") as f:
            f.write(bytes(data))


if __name__ == "__main__":
    write("download_rules", seed_download())
    write("status_rules", seed_status())
