#pragma once
// A dictionary editor over the small dictionary fixture: the dictionary is built on the
// fixture's model first, then the model moves into a shared handle beside a settings
// handle and a bus with a probe that sees what the editor sends.
//
// The groups nest by their member sets (a group sits below another whose members hold
// all of its own):
//
//   A "Alpha" {d1, d2, d3}  >  B "Beta" {d2, d3}  >  C "Gamma" {d3}
//   P "Papa" {d4, d5}, Q "Quebec" {d5, d6}         >  S "Sierra" {d5} under both
//   destinations d1 "Reception" L0, d2 "Pharmacy" L0, d3 "Cafe" L1, d4 "Lab" L0,
//   d5 "Xray" L1, d6 "Ward" L0, d7 "Zoo" L0 (in no group)

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"
#include "lib_utils/channel.hpp"

namespace dest_dict_editor_fixture {

namespace dde = lib_gui::editors::dest_dict_editor;
using dde::DestinationDictionaryEditor;
using dde::GroupTreeSelection;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::messenger::Msg;

struct Tree : dest_dict_fixture::Dictionary {
    DestinationId d1 = destination("d1", "Reception");
    DestinationId d2 = destination("d2", "Pharmacy");
    DestinationId d3 = destination("d3", "Cafe");
    DestinationId d4 = destination("d4", "Lab");
    DestinationId d5 = destination("d5", "Xray");
    DestinationId d6 = destination("d6", "Ward");
    DestinationId d7 = destination("d7", "Zoo");
    DestinationGroupId a = group("g1", "Alpha");
    DestinationGroupId b = group("g2", "Beta");
    DestinationGroupId c = group("g3", "Gamma");
    DestinationGroupId p = group("g4", "Papa");
    DestinationGroupId q = group("g5", "Quebec");
    DestinationGroupId s = group("g6", "Sierra");

    Tree() {
        names[a.uuid()] = "A";
        names[b.uuid()] = "B";
        names[c.uuid()] = "C";
        names[p.uuid()] = "P";
        names[q.uuid()] = "Q";
        names[s.uuid()] = "S";
        dictionary().destinations[d3].level_code = "L1";
        dictionary().destinations[d5].level_code = "L1";
        for (auto d : {d1, d2, d3}) member(a, d);
        for (auto d : {d2, d3}) member(b, d);
        member(c, d3);
        for (auto d : {d4, d5}) member(p, d);
        for (auto d : {d5, d6}) member(q, d);
        member(s, d5);
    }
};

// The editor over a `Tree` (or another dictionary) with a probe on its bus.
struct EditorOver {
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_model::messenger::Messenger probe = dispatcher.add_sender();
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;
    dde::ModelHandle model;
    dde::SettingsHandle settings;
    std::optional<DestinationDictionaryEditor> editor;

    explicit EditorOver(lib_model::model::Model m, lib_settings::settings::Settings stored = {})
        : model(dde::ModelHandle::make(std::move(m))), settings(dde::SettingsHandle::make(std::move(stored))) {
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        dispatcher.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        editor.emplace(DestinationDictionaryEditor::new_with_settings(model, settings, dispatcher));
    }

    DestinationDictionaryEditor& ed() { return *editor; }
    dde::DestinationDictionaryEditorState& st() { return editor->state; }

    // What the editor sent since the last call: a marker is sent after it, and messages
    // are taken up to the marker (one sender's messages keep their order).
    std::vector<Msg> sent() {
        const Msg marker{Msg::SelectSignInspectorMessagesForTarget{lib_model::PathPointId(
            dest_dict_fixture::ordered_uuid(9, 9))}};
        editor->messenger.notify_dispatcher(marker);
        std::vector<Msg> got;
        for (;;) {
            while (auto msg = probe.try_recv()) {
                if (*msg == marker) return got;
                got.push_back(std::move(*msg));
            }
            if (!passes.recv_timeout(std::chrono::seconds(20))) {
                ADD_FAILURE() << "the marker did not arrive";
                return got;
            }
        }
    }

    std::vector<std::string> stored_collapsed() { return settings.read()->destination_dictionary_ui.collapsed_group_ids; }
};

inline std::string id_text(const DestinationGroupId& id) {
    char text[36];
    id.uuid().write_hyphenated(text);
    return std::string(text, sizeof text);
}

}  // namespace dest_dict_editor_fixture
