/*
 * Turns what a plug-in factory reports into module-info JSON text, written by hand to a stream in
 * a fixed key order. moduleInfoJson asks the factory for its own info and for each class's info,
 * preferring IPluginFactory2's records and falling back to the basic ones. It attaches snapshots
 * by matching their classId against classIdText's output. Small helpers quote strings, cut the
 * SDK's fixed text arrays at their NUL, print flags and split sub-categories.
 */
#include "ModuleInfo.h"

#include <cstdio>
#include <cstring>
#include <sstream>

using namespace Steinberg;

namespace lumipane::vst {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X",
                          unsigned(static_cast<unsigned char>(c)));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A fixed-size text field of the SDK's info records, up to its NUL.
template <size_t N> std::string field(const char8 (&text)[N]) {
    // Stops at N when no NUL is found, so a field that fills its whole array still ends inside it.
    size_t length = 0;
    while (length < N && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

const char* flag(bool state) {
    return state ? "true" : "false";
}

// "Instrument|Synth" as a list.
std::vector<std::string> subCategories(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // Empty pieces are dropped: "Fx||EQ|" gives Fx and EQ, and an empty field gives an empty list.
    while (std::getline(in, part, '|'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

} // namespace

std::string classIdText(const TUID id) {
    // FUID's own text: on Windows the ID's bytes are laid out as a GUID, and
    // this gives the same text there as elsewhere.
    char text[33] = {};
    // toString writes 32 hex characters, so 33 bytes leave room for the NUL.
    FUID::fromTUID(id).toString(text);
    return text;
}

std::string moduleInfoJson(IPluginFactory& factory, const std::string& moduleName,
                           const std::string& moduleVersion,
                           const std::vector<ClassSnapshot>& snapshots) {
    PFactoryInfo info{};
    factory.getFactoryInfo(&info);
    // When factory2 ends up null, every class takes the basic-info path below.
    IPluginFactory2* factory2 = nullptr;
    factory.queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));

    std::ostringstream json;
    json << "{\n";
    json << "  \"Name\": " << quoted(moduleName) << ",\n";
    json << "  \"Version\": " << quoted(moduleVersion) << ",\n";
    json << "  \"Factory Info\": {\n";
    json << "    \"Vendor\": " << quoted(field(info.vendor)) << ",\n";
    json << "    \"URL\": " << quoted(field(info.url)) << ",\n";
    json << "    \"E-Mail\": " << quoted(field(info.email)) << ",\n";
    json << "    \"Flags\": {\n";
    // The bitwise and gives an integer that flag receives as a bool, so any set bit prints true.
    json << "      \"Unicode\": " << flag(info.flags & PFactoryInfo::kUnicode) << ",\n";
    json << "      \"Classes Discardable\": "
         << flag(info.flags & PFactoryInfo::kClassesDiscardable) << ",\n";
    json << "      \"Component Non Discardable\": "
         << flag(info.flags & PFactoryInfo::kComponentNonDiscardable) << "\n";
    json << "    }\n";
    json << "  },\n";
    json << "  \"Compatibility\": [],\n";
    json << "  \"Classes\": [";
    const int32 count = factory.countClasses();
    for (int32 i = 0; i < count; ++i) {
        PClassInfo2 classInfo{};
        // In the fallback, only the ID, cardinality, category and name come from the basic record.
        // Vendor, version, SDK version and sub-categories therefore print as empty strings, and
        // class flags print as 0, from the zeroed classInfo. A class that yields neither record is
        // left out.
        if (!factory2 || factory2->getClassInfo2(i, &classInfo) != kResultOk) {
            PClassInfo basic{};
            if (factory.getClassInfo(i, &basic) != kResultOk)
                continue;
            std::memcpy(classInfo.cid, basic.cid, sizeof(TUID));
            classInfo.cardinality = basic.cardinality;
            std::memcpy(classInfo.category, basic.category, sizeof basic.category);
            std::memcpy(classInfo.name, basic.name, sizeof basic.name);
        }
        const std::string id = classIdText(classInfo.cid);
        json << (i ? "," : "") << "\n    {\n";
        json << "      \"CID\": " << quoted(id) << ",\n";
        json << "      \"Category\": " << quoted(field(classInfo.category)) << ",\n";
        json << "      \"Name\": " << quoted(field(classInfo.name)) << ",\n";
        json << "      \"Vendor\": " << quoted(field(classInfo.vendor)) << ",\n";
        json << "      \"Version\": " << quoted(field(classInfo.version)) << ",\n";
        json << "      \"SDKVersion\": " << quoted(field(classInfo.sdkVersion)) << ",\n";
        json << "      \"Sub Categories\": [";
        const auto parts = subCategories(field(classInfo.subCategories));
        for (size_t p = 0; p < parts.size(); ++p)
            json << (p ? ", " : "") << quoted(parts[p]);
        json << "],\n";
        json << "      \"Class Flags\": " << classInfo.classFlags << ",\n";
        json << "      \"Cardinality\": " << classInfo.cardinality << ",\n";
        json << "      \"Snapshots\": [";
        bool first = true;
        for (const ClassSnapshot& snapshot : snapshots) {
            // Snapshots are matched by text, so a snapshot's classId must use the same upper-case
            // 32-digit form that classIdText writes.
            if (snapshot.classId != id)
                continue;
            json << (first ? "" : ",") << "\n        {\"Scale Factor\": " << snapshot.scaleFactor
                 << ", \"Path\": " << quoted(snapshot.path) << "}";
            first = false;
        }
        // An empty list closes on the same line as "Snapshots": [; otherwise the closing bracket
        // gets its own indented line.
        json << (first ? "]\n" : "\n      ]\n");
        json << "    }";
    }
    json << "\n  ]\n}\n";
    // queryInterface added a reference to factory2, and this release gives it back.
    if (factory2)
        factory2->release();
    return json.str();
}

} // namespace lumipane::vst
