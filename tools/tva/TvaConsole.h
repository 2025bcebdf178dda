#pragma once
// tva's side of the engine's events: failures to stderr, a self-overwriting progress
// line when stderr is a terminal, and Ctrl+C handed to the engine's cancel protocol.
#include "LatchServ.h"
#include "LatchServListener.h"

#include <string>

class TvaConsole : public LatchServListener {
public:
    explicit TvaConsole(LatchServ& engine);
    ~TvaConsole() override;
    TvaConsole(const TvaConsole&) = delete;
    TvaConsole& operator=(const TvaConsole&) = delete;

    // SIGINT sets a flag; a second Ctrl+C ends the program the usual way.
    static void InstallInterruptHandler();
    static bool Interrupted();

    // A message of tva itself on stderr ("tva: " + text), after clearing the progress line.
    void Fail(const std::string& text);
    void ClearProgress();
    // How many FatalError events arrived since the last call.
    int TakeFatalCount();
    // A marked removal never allows cancelling (it says so through AllowCancel), so there
    // Ctrl+C is passed as an urgent cancel, which the engine honours between ranges.
    void SetInterruptIsUrgent(bool urgent) { interruptIsUrgent_ = urgent; }

    void InvalidPath(std::string& path, std::string& kind, std::int32_t& code) override;
    void Progress(std::int16_t& percent, std::int32_t& operation, std::string& text) override;
    void Complete(std::int32_t& operation) override;
    void Error(std::int32_t& operation, std::string& message) override;
    void FatalError(std::int32_t& operation, std::string& message) override;
    void AllowCancel(bool& allowed) override;

private:
    void PassInterrupt();

    LatchServ& engine_;
    bool terminal_ = false;
    bool lineShown_ = false;
    std::string lastLine_;
    int fatalCount_ = 0;
    bool interruptIsUrgent_ = false;
};
