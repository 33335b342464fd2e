#include "production/StoreConfig.h"

#include "production/SqlStore.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orvan {

bool ReadStoreConfig(const std::string& path, TStoreConfig& config, std::string& error) {
    std::ifstream in(path);
    if (!in) return true;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream words(line);
        std::string key, value, extra;
        if (!(words >> key)) continue;
        if (!(words >> value) || (words >> extra) || (key != "database" && key != "station")) {
            error = path + ":" + std::to_string(number) +
                    ": expected \"database URL\" or \"station NAME\"";
            return false;
        }
        std::string& field = key == "database" ? config.Database : config.Station;
        if (field.empty()) field = value;
    }
    return true;
}

void CompleteStoreConfig(TStoreConfig& config, const std::string& port) {
    if (config.Station.empty()) {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0 && host[0]) config.Station = host;
        if (config.Station.empty()) config.Station = "station";
        if (!port.empty()) config.Station += ":" + port;
    }
    if (config.Database.empty()) config.Database = DefaultStoreFile;
}

std::string RedactedUrl(const std::string& url) {
    // scheme://user:password@host... -> scheme://user@host...
    std::string out = url;
    const auto scheme = out.find("://");
    if (scheme != std::string::npos) {
        const auto at = out.find('@', scheme + 3);
        const auto slash = out.find('/', scheme + 3);
        if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
            const auto colon = out.find(':', scheme + 3);
            if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
        }
    }
    // password=... in the query part or a keyword string
    for (auto p = out.find("password="); p != std::string::npos; p = out.find("password=", p)) {
        auto end = out.find_first_of("& ", p);
        if (end == std::string::npos) end = out.size();
        out.erase(p, end - p);
        if (p < out.size() && (out[p] == '&' || out[p] == ' ')) out.erase(p, 1);
    }
    return out;
}

std::unique_ptr<IProductionStore> OpenProductionStore(const std::string& database,
                                                      std::string& error) {
    try {
        if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
            return std::make_unique<TSqlStore>(OpenPostgresLink(database));
        std::string path = database.empty() ? DefaultStoreFile : database;
        if (path.rfind("sqlite:", 0) == 0) path = path.substr(7);
        return std::make_unique<TSqlStore>(OpenSqliteLink(path));
    } catch (const EStoreError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = std::string("production records: ") + e.what();
    }
    return nullptr;
}

} // namespace orvan
