// The input page: one input's record of INPUT with its two notification
// records, and the input options and input groups kept in OPT.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/editors/Notification.h"

#include <cstdint>
#include <string>

namespace dm::editors {

inline constexpr int kInputCount = 32;

struct InputState {
    std::string name;                // UTF-8, as shown
    int64_t wiring = 0;              // raw values; one the lists do not name is kept
    int64_t type = 0;
    bool nightLine = false;
    bool zone1 = true, zone2 = false;
    // "Aktywna gdy": only for an input in both zones; otherwise shown
    // disabled at its first item.
    bool activeWhenEnabled = false;
    int64_t activeWhen = 0;
    bool checkWhenArming = false;
    bool userCannotBlock = false;
    bool only3Alarms = false;
    int64_t blockAfterAlarmMin = 0;
    // The u16 at 26 is one or the other, by the wiring.
    bool drivenByOutput = false;     // wiring "Sterowane wyjściem": shows drivingOutput
    int64_t sensitivityMs = 0;
    int64_t drivingOutput = 1;
    int64_t maxViolationMin = 0;
    int64_t maxNoViolationMin = 0;
    int64_t delayS = 0;
    NotificationState violation;
    NotificationState restore;
    bool operator==(const InputState&) const = default;
};

// n: 1..32.
InputState showInput(const WorkingRecords& records, int n);
// Writes what differs from what is shown now: a field the installer did not
// touch keeps its bytes.
void storeInput(const InputState& state, WorkingRecords& records, int n);

// The state after the installer typed a name: the violation text becomes
// the default one, "name (n)" without Polish letters.
void nameTyped(InputState& state, int n, const std::string& name);
std::string defaultViolationText(const std::string& name, int n);
// "I3. Wejscie 3": the editor's caption.
std::string inputCaption(int n, const std::string& name);

// The options of all inputs and the two input groups (OPT).
struct InputOptionsState {
    int64_t violationCounter = 0;   // for counting inputs
    int64_t counterResetS = 0;
    bool impulseLine = false;
    bool noInfoEvents = false;
    uint32_t group1 = 0, group2 = 0; // bit k-1 = input k
    int64_t group1BlockS = 0, group2BlockS = 0;
    int64_t inputsListed = 0;        // as stored
    bool operator==(const InputOptionsState&) const = default;
};
InputOptionsState showInputOptions(const WorkingRecords& records);
void storeInputOptions(const InputOptionsState& state, WorkingRecords& records);

// How many inputs the list shows: the stored number, 1-32; 0 (a new
// configuration) and anything above 32 list all of them.
int inputsListed(const WorkingRecords& records);

} // namespace dm::editors
