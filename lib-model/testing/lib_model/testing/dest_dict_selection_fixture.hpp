#pragma once
// One small dictionary whose selections share members, bindings and manual messages,
// for the impact and delete tests:
//
//   g1 "Wing A": d1, d2 and a row naming d99 (not stored)   g2 "Wing B": d2, d3
//   g3 "Empty": no rows                                      d4 "Lab": in no group
//   hierarchy rows: g1 > g2, g1 > d1, g2 > d3, g3 > g1
//   points: p1 and p2 (a decision point) bound to d1, p3 bound to d3, p4 unbound
//   manual messages: m1 and m5 name d1 (two faces of one sign), m2 names g1, m3 names d2,
//   m4 names g2; m6 has no source; a1 is automatic.

#include "lib_model/testing/dest_dict_fixture.hpp"

namespace dest_dict_fixture {

struct Selection : Dictionary {
    DestinationId d1 = destination("d1", "Reception");
    DestinationId d2 = destination("d2", "Pharmacy");
    DestinationId d3 = destination("d3", "Cafe");
    DestinationId d4 = destination("d4", "Lab");
    DestinationId d99 = DestinationId(ordered_uuid(1, 99));
    DestinationGroupId g1 = group("g1", "Wing A");
    DestinationGroupId g2 = group("g2", "Wing B");
    DestinationGroupId g3 = group("g3", "Empty");
    PathPointId p1, p2, p3, p4;
    SignMsgKey m1, m2, m3, m4, m5, m6;

    Selection() {
        names[d99.uuid()] = "d99";
        member(g1, d1);
        member(g1, d2);
        member(g1, d99);
        member(g2, d3);
        member(g2, d2);
        hierarchy(g1, DestinationNodeRef::group(g2));
        hierarchy(g1, DestinationNodeRef::destination(d1));
        hierarchy(g2, DestinationNodeRef::destination(d3));
        hierarchy(g3, DestinationNodeRef::group(g1));
        p2 = target("p2", d1);
        p1 = target("p1", d1);
        p3 = target("p3", d3);
        p4 = target("p4");
        (*model.pathpoint_mut(*model.pathpoint_index_by_id(p2)))->kind = lib_model::path::PathPointKind::DecisionPoint;
        m5 = manual("m5", DestinationNodeRef::destination(d1), 1);
        m1 = manual("m1", DestinationNodeRef::destination(d1), 0);
        m2 = manual("m2", DestinationNodeRef::group(g1));
        m3 = manual("m3", DestinationNodeRef::destination(d2));
        m4 = manual("m4", DestinationNodeRef::group(g2));
        lib_model::sign_msg::SignMsgManual sourceless;
        sourceless.sfk = {sign_key, 0};
        m6 = SignMsgKey(ordered_uuid(4, 6));
        (void)model.sign_messages.insert(m6, lib_model::sign_msg::SignMsgType{sourceless});
        lib_model::sign_msg::SignMsgIdAuto automatic;
        automatic.sfk = {sign_key, 0};
        automatic.target_point = p1;
        (void)model.sign_messages.insert(SignMsgKey(ordered_uuid(4, 7)), lib_model::sign_msg::SignMsgType{automatic});
    }
};

}  // namespace dest_dict_fixture
