// Every time-out and pause of the link, in milliseconds, with the protocol's
// values. One object holds them all so that tests and the command line's
// hidden time scale can shrink the link's waits in one place.
#pragma once

namespace dm {

struct LinkTimings {
    // --- pauses of the tool: scaled() shrinks them ---------------------------
    int usbSettleMs = 1000;       // a USB port that has just appeared
    int afterRequestMs = 200;     // between a request and the status poll after it
    int identifyRetryMs = 200;    // after a failed identify
    int idleMs = 250;             // connected with nothing queued: before looking at the link again
    int linkLostMs = 2000;        // after the link is lost, before saying so
    int networkLostMs = 2500;     // after a lost network link, before the task ends
    int usbPollMs = 100;          // looking for the USB port to come back
    int usbReturnMs = 4500;       // before talking to a port that came back
    int restartOffUsbMs = 8000;   // the panel is off USB while it restarts
    int writeSettleMs = 2000;     // the panel stores a written configuration
    int moduleListMs = 4000;      // the panel asks its modules (request 7)
    int moduleFailureMs = 1000;   // after modules did not take a write
    int serviceModeMs = 1500;     // after request 49
    int incompatibleMs = 5000;    // showing an incompatible panel before ending
    int smsHintMs = 10000;        // the relay: the wait for the panel to dial in after the SMS
    int loginPauseMs = 2000;      // after a failed login attempt
    int loginGiveUpMs = 2000;     // after the relay's last attempt (at most loginPauseMs)
    int fatalPauseMs = 5000;      // after a fatal login answer
    int registerPauseMs = 500;    // registering a board ID: before the relay's reply is read

    // --- time-outs for a peer's answer: not touched by scaled() --------------
    int tcpConnectMs = 5000;      // a network link without the login exchange
    int loginTimeoutMs = 4000;    // connecting, and each answer of the login exchange
    int socketWriteMs = 4000;     // the login exchange's bytes leaving the socket
    int stopCheckMs = 100;        // a blocked socket wait looks at the stop flag this often

    // The panel's result-word deadlines, by the requests that wait for them.
    int quickResultMs = 1000;     // board ID (28), service mode (49)
    int shortResultMs = 2000;     // clock, master code, deleting and reading/writing user codes, touch bus
    int resultMs = 3000;          // clearing events, engineering mode on/off
    int radioResultMs = 5000;     // the radio controller (22)
    int writeResultMs = 5000;     // a configuration write, after writeSettleMs
    int longResultMs = 10000;     // PIN, screens, radio devices, restarts, reading the configuration
    int moduleResultMs = 15000;   // the modules taking a written configuration
    int messageResultMs = 20000;  // test SMS, e-mail and push
    int firmwareResultMs = 30000; // firmware information (39)
    int updateResultMs = 180000;  // a remote firmware update (40)
    // The result-word deadlines times this (1: as the protocol has them).
    // Not touched by scaled(): only a panel whose own time is scaled too
    // answers within shorter deadlines.
    double resultWaitFactor = 1.0;

    // Every pause times `factor` (at least 1 ms where it was not 0).
    LinkTimings scaled(double factor) const;
};

} // namespace dm
