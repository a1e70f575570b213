#pragma once

namespace network {
struct NetContext;
}

// A small view onto an array of floats that belongs to somebody else (a component's current
// activity frame, its weights, a criterion's desired signal), with an optional next view to which
// it passes the same data. Components use views as probes: they configure a probe whenever their
// arrays move and let it deliver whenever the values change. Subclasses add a transfer step.
class DataAccess {
public:
    DataAccess() = default;
    virtual ~DataAccess() = default;
    DataAccess(const DataAccess&) = delete;
    DataAccess& operator=(const DataAccess&) = delete;

    // Points the view at data, then delivers; the next view receives SetDataAndDeliver too.
    virtual void SetDataAndDeliver(float* data);
    // Transfer, then the next view's Deliver.
    virtual void Deliver();
    virtual void Transfer() {}
    // Stores the geometry and passes it on to the next view.
    virtual void Configure(float* data, int rows, int columns);
    // Stores the next view and configures it at once with this view's geometry.
    virtual void SetNext(DataAccess* next);

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int GetCount() const { return m_count; }
    float* GetData() const { return m_data; }
    float* ElementAt(int i) const { return m_data + i; }
    DataAccess* GetNext() const { return m_next; }
    void CopyGeometry(const DataAccess& other);

    // The network whose quiet flag this view honours (control components), or none.
    void SetContext(network::NetContext* context) { m_context = context; }
    network::NetContext* GetContext() const { return m_context; }

protected:
    DataAccess* m_next = nullptr;
    float* m_data = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    int m_count = 0;
    network::NetContext* m_context = nullptr;
};
