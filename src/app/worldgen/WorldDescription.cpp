/*
 * Turns a world's JSON description into a checked WorldDescription and looks up its places by
 * name. LoadWorldDescription reads the file, notes its folder and hands the document to
 * ParseWorldDescription, which fills the lists in an order where later ones can refer to earlier
 * ones: countries, cities, junctions, locations, then roads. The small Require and Optional
 * helpers check one value each and throw an EntryError naming the entry, which
 * ParseWorldDescription turns into its error text and a false return. A last pass over the
 * positions of the places and bends bounds the whole world. The Find methods scan the lists
 * linearly, both during parsing and for later users.
 */
#include "app/worldgen/WorldDescription.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace longhaul::worldgen {

namespace {

using json = nlohmann::json;

// A mistake in one entry; the message names the entry.
struct EntryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs before the entry has been checked, so it tests the shape itself and never throws over a
// malformed one. The third city gives "cities[2] (Name)" if it has a text name and plain
// "cities[2]" otherwise, so even an unnamed entry can be found by its index.
std::string EntryName(const char* list, size_t index, const json& entry) {
    std::string name = std::string(list) + "[" + std::to_string(index) + "]";
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) {
        name += " (" + entry["name"].get<std::string>() + ")";
    }
    return name;
}

// The key must be tested before the lookup, because operator[] on a const json object has no
// defined result for a missing key. The returned reference points into `entry`, so it lasts only
// as long as the document does.
const json& Require(const json& entry, const char* key, const std::string& where) {
    if (!entry.is_object() || !entry.contains(key)) throw EntryError(where + ": missing \"" + key + "\"");
    return entry[key];
}

// An empty name is refused along with a non-text one. An empty place in a road's chain marks a
// bend, so a place with an empty name could not be told from one.
std::string RequireName(const json& entry, const std::string& where) {
    const json& name = Require(entry, "name", where);
    if (!name.is_string() || name.get<std::string>().empty()) throw EntryError(where + ": \"name\" is not a name");
    return name.get<std::string>();
}

// A number of the description: finite, and at most `bound` either side of zero.
float RequireNumber(const json& value, const std::string& where, const char* what,
                    double bound = std::numeric_limits<float>::max()) {
    if (!value.is_number()) throw EntryError(where + ": \"" + what + "\" is not a number");
    const double number = value.get<double>();
    // The range is tested on the double, since converting a double beyond the float range to float
    // is undefined.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        throw EntryError(where + ": \"" + what + "\" is not a finite number");
    }
    // With the default bound this test cannot fail, because the line above has already refused
    // larger numbers. Only callers that pass a bound reach the message, which is why it can speak
    // of metres.
    if (std::fabs(number) > bound) {
        throw EntryError(where + ": \"" + what + "\" is beyond " + std::to_string(static_cast<long>(bound)) + " m");
    }
    return static_cast<float>(number);
}

// A position or a length of the description, within the world's bounds.
float RequireCoordinate(const json& value, const std::string& where, const char* what) {
    return RequireNumber(value, where, what, kMaxCoordinate);
}

PlaceXZ RequirePoint(const json& value, const std::string& where, const char* what) {
    // The shape and the types are tested first, so that the message shows the expected form. The
    // range of each component is left to RequireCoordinate.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        throw EntryError(where + ": \"" + what + "\" is not a point [x, z]");
    }
    return PlaceXZ{RequireCoordinate(value[0], where, what), RequireCoordinate(value[1], where, what)};
}

Point3 RequirePoint3(const json& value, const std::string& where, const char* what) {
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number()) {
        throw EntryError(where + ": \"" + what + "\" is not a point [x, y, z]");
    }
    return Point3{RequireCoordinate(value[0], where, what), RequireCoordinate(value[1], where, what),
                  RequireCoordinate(value[2], where, what)};
}

// Only a missing key gives the fallback. A key that is present with a wrong value, null included,
// is an error and does not fall back silently. The other Optional helpers keep the same rule.
float OptionalNumber(const json& entry, const char* key, float fallback, const std::string& where) {
    if (!entry.contains(key)) return fallback;
    return RequireNumber(entry[key], where, key);
}

float OptionalCoordinate(const json& entry, const char* key, float fallback, const std::string& where) {
    if (!entry.contains(key)) return fallback;
    return RequireCoordinate(entry[key], where, key);
}

// Everything the world places lies within kMaxCoordinate of the origin, spans at most
// kMaxWorldSize and covers at most kMaxTileCells tile cells: checked before any work, so that
// a slip of the exponent is refused instead of building a world the size of a continent.
void CheckExtent(const WorldDescription& world) {
    // A position with the label of the entry it came from, so that one loop can check all kinds of
    // places and still name the culprit.
    struct Placed {
        std::string where;
        float x, z;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < world.cities.size(); ++i)
        placed.push_back({"cities[" + std::to_string(i) + "] (" + world.cities[i].name + ")", world.cities[i].position.x,
                          world.cities[i].position.z});
    for (size_t i = 0; i < world.junctions.size(); ++i)
        placed.push_back({"junctions[" + std::to_string(i) + "] (" + world.junctions[i].name + ")",
                          world.junctions[i].position.x, world.junctions[i].position.z});
    for (size_t i = 0; i < world.locations.size(); ++i) {
        const LocationDesc& l = world.locations[i];
        const std::string where = "locations[" + std::to_string(i) + "] (" + l.name + ")";
        // The yard may be the sum of a city position and an offset, and generated drop points are
        // shifted from the parking spot. Each input can be within bounds while the sum is not, so
        // the results are checked again here.
        placed.push_back({where, l.yard.x, l.yard.z});
        placed.push_back({where + " parking", l.parking.x, l.parking.z});
        for (const DropPointDesc& d : l.dropPoints) placed.push_back({where + " drop point", d.position.x, d.position.z});
    }
    for (size_t i = 0; i < world.roads.size(); ++i) {
        for (const ChainEntry& entry : world.roads[i].chain) {
            // Only bends are added, recognised by their empty place name. Named places are already
            // in the list through their own entries.
            if (entry.place.empty()) {
                placed.push_back({"roads[" + std::to_string(i) + "] (" + world.roads[i].name + ")", entry.bend.x, entry.bend.z});
            }
        }
    }
    // A description without places has no extent to check, and the code below reads placed[0].
    if (placed.empty()) return;
    float minX = placed[0].x, maxX = placed[0].x, minZ = placed[0].z, maxZ = placed[0].z;
    for (const Placed& p : placed) {
        if (std::fabs(p.x) > kMaxCoordinate || std::fabs(p.z) > kMaxCoordinate) {
            throw EntryError(p.where + ": lies beyond " + std::to_string(static_cast<long>(kMaxCoordinate)) + " m of the origin");
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        // The span is tested as it grows, so the message names the first entry, in list order,
        // that pushes it over the limit. That may be a correct entry following a mistaken one.
        if (maxX - minX > kMaxWorldSize || maxZ - minZ > kMaxWorldSize) {
            throw EntryError(p.where + ": the world grows wider than " + std::to_string(static_cast<long>(kMaxWorldSize)) + " m");
        }
    }
    // Counts the grid cells touched from the lowest to the highest coordinate, both ends included.
    // With 1000 m tiles and x from -200 to 2500 this is floor(2.5) - floor(-0.2) + 1 = 2 + 1 + 1 =
    // 4 columns. floor is needed because a plain cast rounds towards zero and would merge the
    // cells on both sides of the origin. The tile size must already be known to be positive.
    const double columns = std::floor(maxX / world.tileSize) - std::floor(minX / world.tileSize) + 1.0;
    const double rows = std::floor(maxZ / world.tileSize) - std::floor(minZ / world.tileSize) + 1.0;
    if (columns * rows > static_cast<double>(kMaxTileCells)) {
        throw EntryError("tileSize: the world covers " + std::to_string(static_cast<long>(columns * rows)) +
                         " tile cells, more than " + std::to_string(kMaxTileCells));
    }
}

// Both limits are inclusive. A number written with a fraction, such as 2.0, does not count as an
// integer and is refused.
int OptionalCount(const json& entry, const char* key, int fallback, int low, int high, const std::string& where) {
    if (!entry.contains(key)) return fallback;
    const json& value = entry[key];
    if (!value.is_number_integer() || value.get<int>() < low || value.get<int>() > high) {
        throw EntryError(where + ": \"" + key + "\" is not " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value.get<int>();
}

std::string OptionalText(const json& entry, const char* key, const std::string& fallback, const std::string& where) {
    if (!entry.contains(key)) return fallback;
    if (!entry[key].is_string()) throw EntryError(where + ": \"" + key + "\" is not a text");
    return entry[key].get<std::string>();
}

// Needs the cities already parsed into `world`, and also its folder and contentFolder, from which
// the path of the kind's definition is built. The defaults build on each other: parking comes from
// the yard, and the generated drop points from parking, so the order of the steps matters.
LocationDesc ParseLocation(const json& entry, const std::string& where, const WorldDescription& world) {
    LocationDesc l;
    l.name = RequireName(entry, where);
    const json& city = Require(entry, "city", where);
    if (!city.is_string() || !world.FindCity(city.get<std::string>())) {
        // dump() is used since the value may be something other than text.
        throw EntryError(where + ": unknown city " + city.dump());
    }
    l.city = city.get<std::string>();
    const CityDesc& c = *world.FindCity(l.city);
    l.displayName = OptionalText(entry, "displayName", l.name, where);
    const json& kind = Require(entry, "kind", where);
    if (!kind.is_string()) throw EntryError(where + ": \"kind\" is not a name");
    l.kind = kind.get<std::string>();
    // A kind is valid when its definition file exists in the content folder, so a new kind needs
    // no change here. The slash test keeps the name to a file directly in that folder.
    const std::string kindFile = world.ContentPath("definitions/locations/" + l.kind + ".asset.json");
    if (l.kind.find('/') != std::string::npos || !std::filesystem::is_regular_file(kindFile)) {
        throw EntryError(where + ": unknown kind \"" + l.kind + "\"");
    }
    // "yardPosition" is absolute and wins if both are given, in which case "yard" is not read.
    // "yard" is an offset from the city at the city's height: a city at (1000, 2000) with yard
    // [50, -30] puts the yard at x 1050, z 1970.
    if (entry.contains("yardPosition")) {
        l.yard = RequirePoint3(entry["yardPosition"], where, "yardPosition");
    } else {
        const PlaceXZ offset = RequirePoint(Require(entry, "yard", where), where, "yard");
        l.yard = Point3{c.position.x + offset.x, c.height, c.position.z + offset.z};
    }
    if (entry.contains("yardSize")) l.yardSize = RequirePoint(entry["yardSize"], where, "yardSize");
    if (entry.contains("trailerSpot")) l.trailerSpot = RequirePoint(entry["trailerSpot"], where, "trailerSpot");
    l.slots = OptionalCount(entry, "slots", 2, 2, 8, where);
    l.offers = OptionalCount(entry, "offers", 2, 1, 10, where);
    // A given "parking" is an absolute position, while "trailerSpot" is relative to the yard and
    // takes the yard's height.
    l.parking = entry.contains("parking") ? RequirePoint3(entry["parking"], where, "parking")
                                          : Point3{l.yard.x + l.trailerSpot.x, l.yard.y, l.yard.z + l.trailerSpot.z};
    l.parkingYaw = OptionalNumber(entry, "parkingYaw", 0.0f, where);
    l.marker = entry.contains("marker") ? RequirePoint3(entry["marker"], where, "marker") : l.yard;
    l.zoneCenter = l.yard;
    // The default zone is centred on the yard and reaches 10 m past each side, so a 40 by 60 m
    // yard gets a zone of 60 by 80 m, 8 m high.
    l.zoneSize = Point3{l.yardSize.x + 20.0f, 8.0f, l.yardSize.z + 20.0f};
    if (entry.contains("zone")) {
        const json& zone = entry["zone"];
        // A zone replaces both defaults together: giving only the center or only the size is an
        // error.
        l.zoneCenter = RequirePoint3(Require(zone, "center", where + " zone"), where, "zone center");
        l.zoneSize = RequirePoint3(Require(zone, "size", where + " zone"), where, "zone size");
    }
    if (entry.contains("dropPoints")) {
        const json& drops = entry["dropPoints"];
        // At least two are needed, because the check at the end wants one drop point of each kind.
        if (!drops.is_array() || drops.size() < 2) throw EntryError(where + ": \"dropPoints\" is not a list of two or more");
        for (const json& d : drops) {
            DropPointDesc drop;
            drop.name = RequireName(d, where + " drop point");
            drop.position = RequirePoint3(Require(d, "position", where), where, "drop point position");
            drop.yaw = OptionalNumber(d, "yaw", 0.0f, where);
            drop.kind = OptionalCount(d, "kind", 1, 1, 2, where);
            l.dropPoints.push_back(drop);
        }
    } else {
        // A row across the yard, 5 m apart, facing the parking direction; the last one of kind 2.
        for (int i = 0; i < l.slots; ++i) {
            // Centres the row on the parking spot along x. Two slots lie at -2.5 and +2.5 m, three
            // at -5, 0 and +5 m.
            const float across = (static_cast<float>(i) - 0.5f * static_cast<float>(l.slots - 1)) * 5.0f;
            DropPointDesc drop;
            drop.name = "Slot " + std::to_string(i + 1);
            drop.position = Point3{l.parking.x + across, l.parking.y, l.parking.z};
            drop.yaw = l.parkingYaw;
            // As there are at least two slots, the row has a first one of kind 1 as well as the
            // last one of kind 2, and so passes the check at the end.
            drop.kind = i + 1 == l.slots ? 2 : 1;
            l.dropPoints.push_back(drop);
        }
    }
    if (entry.contains("helpZone")) {
        const json& zone = entry["helpZone"];
        const std::string at = where + " helpZone";
        if (!zone.is_object()) throw EntryError(at + ": not an object");
        HelpZoneDesc help;
        help.center = RequirePoint3(Require(zone, "center", at), at, "center");
        help.size = RequirePoint3(Require(zone, "size", at), at, "size");
        // RequirePoint3 accepts zero and negative lengths, so the size needs its own test.
        if (!(help.size.x > 0.0f && help.size.y > 0.0f && help.size.z > 0.0f)) {
            throw EntryError(at + ": \"size\" is not positive");
        }
        help.yaw = OptionalNumber(zone, "yaw", 0.0f, at);
        // Without the key the collider keeps the default name of HelpZoneDesc, which goes through
        // the same checks below as a given one.
        help.collider = OptionalText(zone, "collider", help.collider, at);
        if (help.collider.empty() || help.collider.find('/') != std::string::npos) {
            throw EntryError(at + ": \"collider\" is not an object name");
        }
        // The location's other children keep their names unique.
        bool taken = help.collider == kLocationLinkName;
        // Each drop point claims two names, its own and the one DropPointLampName derives from it.
        // This has to run after the drop points are settled, generated ones included, so a
        // collider called "Slot 1" clashes with a default row.
        for (const DropPointDesc& d : l.dropPoints) {
            taken = taken || d.name == help.collider || DropPointLampName(d.name) == help.collider;
        }
        if (taken) throw EntryError(at + ": \"collider\" names another child of the location");
        l.helpZone = help;
    }
    bool kind1 = false, kind2 = false;
    // The conditional picks which of the two flags is set. OptionalCount has limited given kinds
    // to 1 and 2, so anything other than 1 is 2.
    for (const DropPointDesc& d : l.dropPoints) (d.kind == 1 ? kind1 : kind2) = true;
    if (!kind1 || !kind2) throw EntryError(where + ": the drop points lack one of the kinds 1 and 2");
    return l;
}

// Writes straight into `kept`, which may be left half filled when an entry throws. That does no
// harm, as the caller then drops the whole result. Absent keys without a default here keep the
// values KeptParts starts with.
void ParseKept(const json& entry, KeptParts& kept) {
    const std::string where = "world";
    if (!entry.is_object()) throw EntryError("world: not an object");
    kept.loadDistance = OptionalCount(entry, "loadDistance", 1000, 100, 10000, where);
    // Unlike the other options, a value that is not a boolean counts as false and raises no error.
    if (entry.contains("loadSharedScenes")) kept.loadSharedScenes = entry["loadSharedScenes"].is_boolean() && entry["loadSharedScenes"].get<bool>();
    if (entry.contains("templateJob")) kept.templateJob = entry["templateJob"];
    kept.start = OptionalText(entry, "start", "", where);
    kept.startBack = OptionalCoordinate(entry, "startBack", 30.0f, where);
    if (entry.contains("scenes")) {
        const json& scenes = entry["scenes"];
        if (!scenes.is_array()) throw EntryError("world: \"scenes\" is not a list");
        for (size_t i = 0; i < scenes.size(); ++i) {
            const std::string at = "world.scenes[" + std::to_string(i) + "]";
            kept.scenes.push_back(SceneEntry{RequireName(scenes[i], at), OptionalText(scenes[i], "file", "", at)});
        }
    }
    if (entry.contains("objects")) {
        const json& objects = entry["objects"];
        if (!objects.is_array()) throw EntryError("world: \"objects\" is not a list");
        for (size_t i = 0; i < objects.size(); ++i) {
            const std::string at = "world.objects[" + std::to_string(i) + "]";
            // Called only for their checks, with the results dropped. The object is kept as the
            // raw JSON, so all its other fields pass through unread.
            RequireName(objects[i], at);
            RequirePoint3(Require(objects[i], "position", at), at, "position");
            kept.objects.push_back(objects[i]);
        }
    }
    if (entry.contains("worldObjects")) {
        const json& objects = entry["worldObjects"];
        if (!objects.is_array()) throw EntryError("world: \"worldObjects\" is not a list");
        for (size_t i = 0; i < objects.size(); ++i) {
            const std::string at = "world.worldObjects[" + std::to_string(i) + "]";
            // World objects need a name but no position.
            RequireName(objects[i], at);
            kept.worldObjects.push_back(objects[i]);
        }
    }
    if (entry.contains("drive")) {
        const json& drive = entry["drive"];
        kept.driveFile = OptionalText(drive, "file", "", "world.drive");
        kept.driveSpeed = OptionalNumber(drive, "speed", 40.0f, "world.drive");
        kept.driveSpacing = OptionalCoordinate(drive, "spacing", 60.0f, "world.drive");
    }
}

}  // namespace

// The pointer leads into the `locations` vector and becomes invalid when that list grows or the
// description is moved over. Null means no such location. The same holds for FindCity and
// FindJunction with their lists.
const LocationDesc* WorldDescription::FindLocation(const std::string& name) const {
    for (const LocationDesc& location : locations) {
        if (location.name == name) return &location;
    }
    return nullptr;
}

// A parsed description has unique names across the three lists, so the order of the lookups does
// not change the answer. An unknown name gives 0, which cannot be told from a place at height 0;
// use FindPlace to test whether a place exists.
float WorldDescription::PlaceHeight(const std::string& name) const {
    if (const CityDesc* city = FindCity(name)) return city->height;
    if (const JunctionDesc* junction = FindJunction(name)) return junction->height;
    if (const LocationDesc* location = FindLocation(name)) return location->yard.y;
    return 0.0f;
}

// A relative contentFolder is taken from the description's folder, while an absolute one replaces
// it, as the path operator does. The normalising works on the text alone and does not look at the
// disk, so the file need not exist.
std::string WorldDescription::ContentPath(const std::string& relative) const {
    return (std::filesystem::path(folder) / contentFolder / relative).lexically_normal().string();
}

const CityDesc* WorldDescription::FindCity(const std::string& name) const {
    for (const CityDesc& city : cities) {
        if (city.name == name) return &city;
    }
    return nullptr;
}

const JunctionDesc* WorldDescription::FindJunction(const std::string& name) const {
    for (const JunctionDesc& junction : junctions) {
        if (junction.name == name) return &junction;
    }
    return nullptr;
}

// `position` is left untouched when the name is unknown. For a location it is the centre of the
// yard, not the marker or the parking spot.
bool WorldDescription::FindPlace(const std::string& name, PlaceXZ& position) const {
    if (const CityDesc* city = FindCity(name)) {
        position = city->position;
        return true;
    }
    if (const JunctionDesc* junction = FindJunction(name)) {
        position = junction->position;
        return true;
    }
    if (const LocationDesc* location = FindLocation(name)) {
        position = PlaceXZ{location->yard.x, location->yard.z};
        return true;
    }
    return false;
}

// Everything is built in a local result that is moved into `out` only at the end, so a failed
// parse leaves `out` as it was. The caller must set out.folder beforehand. `fileName` serves only
// to prefix the messages.
bool ParseWorldDescription(const json& document, const std::string& fileName, WorldDescription& out,
                           std::string& error) {
    WorldDescription result;
    // Taken over before parsing, because ParseLocation looks for the kind files relative to this
    // folder.
    result.folder = out.folder;
    try {
        if (!document.is_object()) throw EntryError("the description is not an object");
        if (document.contains("seed")) {
            const double seed = RequireNumber(document["seed"], "seed", "seed");
            // Checked before the cast, since converting a number outside the range of int is
            // undefined. A fraction is cut off, so 7.9 becomes 7.
            if (seed < std::numeric_limits<int>::min() || seed > std::numeric_limits<int>::max()) {
                throw EntryError("seed: outside the range of whole numbers it may take");
            }
            result.seed = static_cast<int>(seed);
        }
        if (document.contains("tileSize")) {
            result.tileSize = RequireNumber(document["tileSize"], "tileSize", "tileSize");
            // The minimum above zero also protects CheckExtent, which divides by the tile size.
            if (!(result.tileSize >= kMinTileSize)) throw EntryError("tileSize: below 100 m");
            if (result.tileSize > kMaxTileSize) throw EntryError("tileSize: above 10000 m");
        }
        // Must come before the locations for the same reason as the folder.
        result.contentFolder = OptionalText(document, "contentFolder", result.contentFolder, "contentFolder");
        result.sectionLength = OptionalCoordinate(document, "sectionLength", 0.0f, "sectionLength");
        // Zero is both the default and an accepted value, and any other length must be at least
        // 100 m, which rules out negative ones too.
        if (result.sectionLength != 0.0f && result.sectionLength < 100.0f) throw EntryError("sectionLength: below 100 m");
        // A missing list counts as an empty one. The empty array is static because the lambda
        // returns a reference, which must outlive the call.
        auto list = [&](const char* key) -> const json& {
            static const json empty = json::array();
            if (!document.contains(key)) return empty;
            if (!document[key].is_array()) throw EntryError(std::string(key) + ": not a list");
            return document[key];
        };
        // One set for cities, junctions and locations together, because a road's chain refers to
        // all of them by bare name. Two places sharing a name would make the chain ambiguous.
        std::set<std::string> places;
        const json& countries = list("countries");
        for (size_t i = 0; i < countries.size(); ++i) {
            const std::string where = EntryName("countries", i, countries[i]);
            CountryDesc country{RequireName(countries[i], where), ""};
            // The colour is optional, and a value that is not text is ignored without an error.
            if (countries[i].contains("color") && countries[i]["color"].is_string()) {
                country.color = countries[i]["color"].get<std::string>();
            }
            result.countries.push_back(country);
        }
        const json& cities = list("cities");
        for (size_t i = 0; i < cities.size(); ++i) {
            const std::string where = EntryName("cities", i, cities[i]);
            CityDesc city;
            city.name = RequireName(cities[i], where);
            const json& country = Require(cities[i], "country", where);
            if (!country.is_string()) throw EntryError(where + ": \"country\" is not a name");
            city.country = country.get<std::string>();
            bool known = false;
            for (const CountryDesc& c : result.countries) known = known || c.name == city.country;
            if (!known) throw EntryError(where + ": unknown country \"" + city.country + "\"");
            city.position = RequirePoint(Require(cities[i], "position", where), where, "position");
            city.height = OptionalCoordinate(cities[i], "height", 0.0f, where);
            if (!places.insert(city.name).second) throw EntryError(where + ": a second place of that name");
            result.cities.push_back(city);
        }
        const json& junctions = list("junctions");
        for (size_t i = 0; i < junctions.size(); ++i) {
            const std::string where = EntryName("junctions", i, junctions[i]);
            JunctionDesc junction;
            junction.name = RequireName(junctions[i], where);
            junction.position = RequirePoint(Require(junctions[i], "position", where), where, "position");
            junction.height = OptionalCoordinate(junctions[i], "height", 0.0f, where);
            const json& control = Require(junctions[i], "control", where);
            // Comparing JSON with a text is simply unequal for any other type, so a number or null
            // ends in the error below without a type test.
            if (control == "signals") {
                junction.signals = true;
            } else if (control != "priority") {
                throw EntryError(where + ": \"control\" is neither \"signals\" nor \"priority\"");
            }
            if (!places.insert(junction.name).second) throw EntryError(where + ": a second place of that name");
            result.junctions.push_back(junction);
        }
        const json& locations = list("locations");
        for (size_t i = 0; i < locations.size(); ++i) {
            const std::string where = EntryName("locations", i, locations[i]);
            // Passes the partly built result, in which the cities are already complete.
            LocationDesc location = ParseLocation(locations[i], where, result);
            if (!places.insert(location.name).second) throw EntryError(where + ": a second place of that name");
            result.locations.push_back(location);
        }
        if (document.contains("world")) ParseKept(document["world"], result.kept);
        // Can be checked only once the locations are in. An empty start means that none was given.
        if (!result.kept.start.empty() && !result.FindLocation(result.kept.start)) {
            throw EntryError("world: unknown start location \"" + result.kept.start + "\"");
        }
        const json& roads = list("roads");
        // Roads have their own set, so a road may carry the name of a place.
        std::set<std::string> roadNames;
        for (size_t i = 0; i < roads.size(); ++i) {
            const std::string where = EntryName("roads", i, roads[i]);
            RoadDesc road;
            road.name = RequireName(roads[i], where);
            if (!roadNames.insert(road.name).second) throw EntryError(where + ": a second road of that name");
            const json& chain = Require(roads[i], "chain", where);
            if (!chain.is_array()) throw EntryError(where + ": \"chain\" is not a list");
            // Counts the named places only. The chain ["A", [100, 50], "B"] has three entries but
            // a count of two: a bend is allowed only between places, and the two ends must be
            // named.
            int placeCount = 0;
            for (const json& element : chain) {
                ChainEntry entry;
                if (element.is_string()) {
                    entry.place = element.get<std::string>();
                    if (!places.count(entry.place)) throw EntryError(where + ": unknown place \"" + entry.place + "\"");
                    if (placeCount == 0 && !road.chain.empty()) throw EntryError(where + ": a bend before the first place");
                    ++placeCount;
                } else {
                    // Tested before the bend is parsed, so the first entry in any chain is a named
                    // place.
                    if (placeCount == 0) throw EntryError(where + ": a bend before the first place");
                    entry.bend = RequirePoint(element, where, "chain");
                }
                road.chain.push_back(entry);
            }
            if (placeCount < 2) throw EntryError(where + ": fewer than two places");
            if (!road.chain.back().place.size()) throw EntryError(where + ": a bend after the last place");
            if (roads[i].contains("lanes")) {
                const json& lanes = roads[i]["lanes"];
                if (!lanes.is_number_integer() || lanes.get<int>() < 1 || lanes.get<int>() > 4) {
                    throw EntryError(where + ": \"lanes\" is not 1 to 4");
                }
                road.lanes = lanes.get<int>();
            }
            road.speedKmh = RequireNumber(Require(roads[i], "speedKmh", where), where, "speedKmh");
            if (!(road.speedKmh > 0.0f && road.speedKmh <= 200.0f)) throw EntryError(where + ": \"speedKmh\" out of range");
            // As with a country's colour, a class that is not text is ignored. "traffic" below is
            // strict: its presence switches car traffic on, and "cars" is the one value accepted.
            if (roads[i].contains("class") && roads[i]["class"].is_string()) road.roadClass = roads[i]["class"].get<std::string>();
            if (roads[i].contains("traffic")) {
                const json& traffic = roads[i]["traffic"];
                if (!traffic.is_string() || traffic.get<std::string>() != "cars") {
                    throw EntryError(where + ": \"traffic\" is not \"cars\"");
                }
                road.carTraffic = true;
            }
            result.roads.push_back(road);
        }
        // Comes last because it needs every place and bend together with the checked tile size. It
        // reports by throwing, so it has to stay inside the try block.
        CheckExtent(result);
    } catch (const EntryError& e) {
        error = fileName + ": " + e.what();
        return false;
    } catch (const json::exception& e) {
        error = fileName + ": " + e.what();
        return false;
    }
    out = std::move(result);
    return true;
}

bool LoadWorldDescription(const std::string& path, WorldDescription& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    // The last argument turns parse exceptions off, so malformed text yields a discarded value
    // that is tested below.
    json document = json::parse(in, nullptr, false);
    if (document.is_discarded()) {
        error = path + ": not a JSON document";
        return false;
    }
    // Set before parsing, which copies it. It therefore changes in `out` even if the parse then
    // fails, while the rest of `out` stays as it was.
    out.folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent path, so "world.json" gives "." and "data/world.json" gives
    // "data".
    if (out.folder.empty()) out.folder = ".";
    return ParseWorldDescription(document, path, out, error);
}

}  // namespace longhaul::worldgen
