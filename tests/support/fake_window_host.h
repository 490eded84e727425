// A window that remembers what it was asked to do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window/window_host.h"

namespace pricelet::testing {

class FakeWindowHost final : public WindowHost {
  public:
    bool visible = false;
    bool timerRunning = false;
    int timerStarts = 0;
    int timerStops = 0;
    int dueTimeChanges = 0;
    int endProgramCalls = 0;
    int bringToFrontCalls = 0;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = false;  // the user's answer to every yes/no question
    // Runs while a question is open, before the user answers.
    std::function<void()> whileAsking;

    bool IsVisible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void BringToFront() override { ++bringToFrontCalls; }
    void EndProgram() override { ++endProgramCalls; }
    void StartTimer() override {
        ++timerStarts;
        timerRunning = true;
    }
    void StopTimer() override {
        ++timerStops;
        timerRunning = false;
    }
    void DueTimeChanged() override { ++dueTimeChanges; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        if (whileAsking) {
            whileAsking();
        }
        return answer;
    }
};

}  // namespace pricelet::testing
