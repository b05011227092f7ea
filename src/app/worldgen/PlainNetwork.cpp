/*
 * Writes the road network as two XML texts, nodes and edges, built from the generated road pieces.
 * The two are tied together by place names: PlainNodes emits a node for every name a piece starts
 * or ends at, and PlainEdges uses the same names, escaped the same way, as edge ends.
 */
#include "app/worldgen/PlainNetwork.h"

#include <charconv>
#include <set>

namespace longhaul::worldgen {

namespace {

// Names come from the description: escaped for an attribute.
std::string Escape(const std::string& text) {
    // Replaces character by character while copying, so the ampersand of an entity just added is
    // not escaped again.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Number(float x) {
    char text[32];
    // Gives the shortest digits that read back as the same float, with a '.' in every locale:
    // 12.5f gives 12.5. No terminator is written, hence the end pointer.
    const auto result = std::to_chars(text, text + sizeof text, x);
    return std::string(text, result.ptr);
}

}  // namespace

std::string PlainNodes(const WorldDescription& description, const GeneratedWorld& world) {
    // Several pieces can meet at a place, but it must give one node; the set also fixes the order
    // by name.
    std::set<std::string> ends;
    for (const RoadPiece& piece : world.pieces) {
        ends.insert(piece.from);
        ends.insert(piece.to);
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nodes>\n";
    for (const std::string& name : ends) {
        PlaceXZ p;
        description.FindPlace(name, p);
        const JunctionDesc* junction = description.FindJunction(name);
        const char* type = junction && junction->signals ? "traffic_light" : "priority";
        out += "    <node id=\"" + Escape(name) + "\" x=\"" + Number(p.x) + "\" y=\"" + Number(p.z) + "\" type=\"" + type +
               "\"/>\n";
    }
    return out + "</nodes>\n";
}

std::string PlainEdges(const GeneratedWorld& world) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<edges>\n";
    for (const RoadPiece& piece : world.pieces) {
        for (int direction = 0; direction < 2; ++direction) {
            const bool forward = direction == 0;
            std::string shape;
            for (size_t i = 0; i < piece.corners.size(); ++i) {
                // The way back uses the same corners from last to first: '0,0 100,50' becomes
                // '100,50 0,0'.
                const PlaceXZ& c = piece.corners[forward ? i : piece.corners.size() - 1 - i];
                if (!shape.empty()) shape += ' ';
                shape += Number(c.x) + "," + Number(c.z);
            }
            // Both directions keep the piece's own from-to order and differ in the suffix: road R
            // from A to B gives 'R/A-B/f' and 'R/A-B/r'.
            const std::string id = piece.road + "/" + piece.from + "-" + piece.to + (forward ? "/f" : "/r");
            out += "    <edge id=\"" + Escape(id) + "\" from=\"" + Escape(forward ? piece.from : piece.to) + "\" to=\"" +
                   Escape(forward ? piece.to : piece.from) + "\" numLanes=\"" + std::to_string(piece.lanes) +
                   "\" speed=\"" + Number(piece.speed) + "\" shape=\"" + shape + "\"/>\n";
        }
    }
    return out + "</edges>\n";
}

}  // namespace longhaul::worldgen
