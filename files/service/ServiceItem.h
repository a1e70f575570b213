#pragma once

#include <memory>
#include <string>
#include <vector>

struct CServiceFile;

// One line of an update plan: a data series (or the service group) and what to fetch and do.
struct CServiceItem {
    long seriesId = 0;                      // 0 for a group item or a series that does not exist yet
    long groupId = 0;                       // the service group for a group item
    const CServiceFile* dataFile = nullptr; // not owned: entries of the engine's file list
    const CServiceFile* solutionFile = nullptr;
    const CServiceFile* notesFile = nullptr;
    bool needData = false;
    bool addToGroup = false;
    bool remove = false;
    bool newSeries = false;
    bool dataOk = false;
    bool solutionOk = false;
    bool notesOk = false;
    std::string key;
    std::string displayName;

    const std::string& GetKey() const;
    const std::string& GetDisplayName() const;
    int GetStepCount() const;
};

class CServiceItemPtrList : public std::vector<std::unique_ptr<CServiceItem>> {
public:
    int GetTotalStepCount() const;
};
