#pragma once

#include <QAbstractItemModelTester>
#include <QString>
#include <QTableView>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstring>

namespace testsupport {

namespace detail {

// Turns the model tester's reports into failures of the running test; every other message goes on
// to the handler that was there before.
inline QtMessageHandler& PreviousMessageHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

inline void FailOnModelTesterReport(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category != nullptr && std::strcmp(context.category, "qt.modeltest") == 0) {
        ADD_FAILURE() << "item-model contract: " << message.toStdString();
        return;
    }
    if (PreviousMessageHandler() != nullptr)
        PreviousMessageHandler()(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace detail

// Holds a grid model to Qt's item-model contract for the rest of its life: Qt's model tester checks
// the model at once and again after every reset, insertion, removal, move and change the model
// announces, and each breach it finds fails the running test. The tester is a child of the model,
// so it ends with it. A model already held is left as it is.
inline void HoldToModelContract(QAbstractItemModel& model)
{
    if (model.findChild<QAbstractItemModelTester*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    static const bool installed = [] {
        detail::PreviousMessageHandler() = qInstallMessageHandler(&detail::FailOnModelTesterReport);
        return true;
    }();
    (void)installed;
    new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Warning, &model);
}

// Every grid model shown in a table view below root, held as above (none found is a fault of the
// test: it would hold nothing).
inline void HoldGridModelsToContract(QWidget& root)
{
    int held = 0;
    for (QTableView* view : root.findChildren<QTableView*>())
        if (view->model() != nullptr) {
            HoldToModelContract(*view->model());
            ++held;
        }
    EXPECT_GT(held, 0) << "no grid below " << root.metaObject()->className();
}

} // namespace testsupport
