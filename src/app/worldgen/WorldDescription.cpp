#include "app/worldgen/WorldDescription.h"

#include <fstream>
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

std::string EntryName(const char* list, size_t index, const json& entry) {
    std::string name = std::string(list) + "[" + std::to_string(index) + "]";
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) {
        name += " (" + entry["name"].get<std::string>() + ")";
    }
    return name;
}

const json& Require(const json& entry, const char* key, const std::string& where) {
    if (!entry.is_object() || !entry.contains(key)) throw EntryError(where + ": missing \"" + key + "\"");
    return entry[key];
}

std::string RequireName(const json& entry, const std::string& where) {
    const json& name = Require(entry, "name", where);
    if (!name.is_string() || name.get<std::string>().empty()) throw EntryError(where + ": \"name\" is not a name");
    return name.get<std::string>();
}

float RequireNumber(const json& value, const std::string& where, const char* what) {
    if (!value.is_number()) throw EntryError(where + ": \"" + what + "\" is not a number");
    return value.get<float>();
}

PlaceXZ RequirePoint(const json& value, const std::string& where, const char* what) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        throw EntryError(where + ": \"" + what + "\" is not a point [x, z]");
    }
    return PlaceXZ{value[0].get<float>(), value[1].get<float>()};
}

}  // namespace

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

bool WorldDescription::FindPlace(const std::string& name, PlaceXZ& position) const {
    if (const CityDesc* city = FindCity(name)) {
        position = city->position;
        return true;
    }
    if (const JunctionDesc* junction = FindJunction(name)) {
        position = junction->position;
        return true;
    }
    return false;
}

bool ParseWorldDescription(const json& document, const std::string& fileName, WorldDescription& out,
                           std::string& error) {
    WorldDescription result;
    try {
        if (!document.is_object()) throw EntryError("the description is not an object");
        if (document.contains("seed")) result.seed = static_cast<int>(RequireNumber(document["seed"], "seed", "seed"));
        if (document.contains("tileSize")) {
            result.tileSize = RequireNumber(document["tileSize"], "tileSize", "tileSize");
            if (!(result.tileSize >= 100.0f)) throw EntryError("tileSize: below 100 m");
        }
        auto list = [&](const char* key) -> const json& {
            static const json empty = json::array();
            if (!document.contains(key)) return empty;
            if (!document[key].is_array()) throw EntryError(std::string(key) + ": not a list");
            return document[key];
        };
        std::set<std::string> places;
        const json& countries = list("countries");
        for (size_t i = 0; i < countries.size(); ++i) {
            const std::string where = EntryName("countries", i, countries[i]);
            CountryDesc country{RequireName(countries[i], where), ""};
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
            if (!places.insert(city.name).second) throw EntryError(where + ": a second place of that name");
            result.cities.push_back(city);
        }
        const json& junctions = list("junctions");
        for (size_t i = 0; i < junctions.size(); ++i) {
            const std::string where = EntryName("junctions", i, junctions[i]);
            JunctionDesc junction;
            junction.name = RequireName(junctions[i], where);
            junction.position = RequirePoint(Require(junctions[i], "position", where), where, "position");
            const json& control = Require(junctions[i], "control", where);
            if (control == "signals") {
                junction.signals = true;
            } else if (control != "priority") {
                throw EntryError(where + ": \"control\" is neither \"signals\" nor \"priority\"");
            }
            if (!places.insert(junction.name).second) throw EntryError(where + ": a second place of that name");
            result.junctions.push_back(junction);
        }
        const json& roads = list("roads");
        std::set<std::string> roadNames;
        for (size_t i = 0; i < roads.size(); ++i) {
            const std::string where = EntryName("roads", i, roads[i]);
            RoadDesc road;
            road.name = RequireName(roads[i], where);
            if (!roadNames.insert(road.name).second) throw EntryError(where + ": a second road of that name");
            const json& chain = Require(roads[i], "chain", where);
            if (!chain.is_array()) throw EntryError(where + ": \"chain\" is not a list");
            int placeCount = 0;
            for (const json& element : chain) {
                ChainEntry entry;
                if (element.is_string()) {
                    entry.place = element.get<std::string>();
                    if (!places.count(entry.place)) throw EntryError(where + ": unknown place \"" + entry.place + "\"");
                    if (placeCount == 0 && !road.chain.empty()) throw EntryError(where + ": a bend before the first place");
                    ++placeCount;
                } else {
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
            if (roads[i].contains("class") && roads[i]["class"].is_string()) road.roadClass = roads[i]["class"].get<std::string>();
            result.roads.push_back(road);
        }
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
    json document = json::parse(in, nullptr, false);
    if (document.is_discarded()) {
        error = path + ": not a JSON document";
        return false;
    }
    return ParseWorldDescription(document, path, out, error);
}

}  // namespace longhaul::worldgen
