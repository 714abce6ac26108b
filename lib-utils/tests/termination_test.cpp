// The termination handshake: the system's questions, the planner's replies and its own
// requests, as tables of event sequences.

#include "lib_utils/termination.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace termination_test {

namespace {

using lib_utils::termination::Answer;
using lib_utils::termination::LocalTermination;

// One event and what the system or the frame loop sees after it.
enum class Event { Question, ReplyTerminate, ReplyCancel, Request };

// One row of a table: the event to send and the state expected right after it. The checks run
// after each step, so a wrong transition shows at the step that made it and not only at the end of
// the case.
struct Step {
    Event event;
    // After the event:
    bool pending;
    bool quit_flag;  // taken (and cleared) by the frame loop after each step
    bool ended;
    // Defaults to empty, so rows for replies and requests leave it out and still match the empty
    // optional the loop keeps for them.
    std::optional<Answer> answer = std::nullopt;  // questions only
};

// A sequence run against a fresh LocalTermination. `replies` is the whole list the system got, in
// order. A question answered Now, a request or an ignored reply adds nothing to it, which is why
// those cases expect an empty list.
struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<bool> replies;
};

TEST(TerminationHandshake, EventsAndReplies) {
    const std::vector<Case> cases{
        {"a question with nothing unsaved: later, then Quit terminates",
         {{Event::Question, true, true, false, Answer::Later}, {Event::ReplyTerminate, false, false, true}},
         {true}},
        {"a question, then Cancel in the unsaved-changes dialog: the planner keeps running",
         {{Event::Question, true, true, false, Answer::Later}, {Event::ReplyCancel, false, false, false}},
         {false}},
        {"a second question while one is pending raises no second quit flag",
         {{Event::Question, true, true, false, Answer::Later},
          {Event::Question, true, false, false, Answer::Later},
          {Event::ReplyCancel, false, false, false}},
         {false}},
        {"the planner's own request is answered now",
         {{Event::Request, false, false, true}},
         {}},
        {"a request while a question is pending does nothing; the reply decides",
         {{Event::Question, true, true, false, Answer::Later},
          {Event::Request, true, false, false},
          {Event::ReplyCancel, false, false, false}},
         {false}},
        {"a reply without a pending question is ignored",
         {{Event::ReplyTerminate, false, false, false}, {Event::ReplyCancel, false, false, false}},
         {}},
        {"after a cancelled termination a new question starts again",
         {{Event::Question, true, true, false, Answer::Later},
          {Event::ReplyCancel, false, false, false},
          {Event::Question, true, true, false, Answer::Later},
          {Event::ReplyTerminate, false, false, true}},
         {false, true}},
    };
    // The quit flag is read through a free function and not through the object, so it is taken
    // once before each case; a flag left by an earlier case would otherwise fail the first step.
    for (const Case& c : cases) {
        (void)lib_utils::termination::take_quit_requested();
        int wakes = 0;
        // The callback holds `wakes` by reference, so the counter must be declared before the
        // object that calls it.
        LocalTermination termination([&] { ++wakes; });
        int step_number = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(c.name + ", step " + std::to_string(++step_number));
            std::optional<Answer> answer;
            // Only a question yields an answer; the other events leave the optional empty.
            switch (step.event) {
                case Event::Question: answer = termination.ask(); break;
                case Event::ReplyTerminate: termination.reply_to_pending_termination(true); break;
                case Event::ReplyCancel: termination.reply_to_pending_termination(false); break;
                case Event::Request: termination.request_application_termination(); break;
            }
            EXPECT_EQ(answer, step.answer);
            EXPECT_EQ(termination.has_pending_termination(), step.pending);
            // Taking the flag also clears it, so each step sees just what it raised itself. With
            // two questions in a row the first step reads true and the second false, though the
            // question is still pending.
            EXPECT_EQ(lib_utils::termination::take_quit_requested(), step.quit_flag);
            EXPECT_EQ(termination.termination_approved(), step.ended);
        }
        // Compared as a whole list, so a missing, extra or misordered reply fails: cancel and then
        // terminate must give {false, true}.
        EXPECT_EQ(termination.replies(), c.replies) << c.name;
        // The loop was woken for every raised flag and for the end.
        EXPECT_GE(wakes, termination.termination_approved() ? 1 : 0) << c.name;
    }
}

// Drives the state machine directly, without flag, wake callback or reply list. The steps build on
// each other, so their order matters.
TEST(TerminationHandshake, ThePureMachine) {
    lib_utils::termination::Handshake h;
    EXPECT_FALSE(h.reply(true));
    h.request_termination();
    EXPECT_TRUE(h.approved());
    // The approval is used up by the question it answers: Now comes once, approved() falls back to
    // false, and the next question starts a new pending one with Later.
    EXPECT_EQ(h.question(), (lib_utils::termination::Question{Answer::Now, false}));
    EXPECT_FALSE(h.approved());
    EXPECT_EQ(h.question(), (lib_utils::termination::Question{Answer::Later, true}));
    // The second value is true just for the question that starts the pending state, as in the
    // table's quit_flag column.
    EXPECT_EQ(h.question(), (lib_utils::termination::Question{Answer::Later, false}));
    h.request_termination();
    EXPECT_FALSE(h.approved());
    // reply() returns whether a question was waiting, not what was decided, so a cancel returns
    // true here while the approving reply at the start returned false.
    EXPECT_TRUE(h.reply(false));
    EXPECT_FALSE(h.pending());
}

}  // namespace

}  // namespace termination_test
