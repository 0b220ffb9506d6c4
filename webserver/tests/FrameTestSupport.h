#pragma once
// Project files with panels of every kind over the test tables, a dashboard
// page opened straight from such a file, and one opened through the server.
#include "FakeConnection.h"
#include "FDashboardWeb.h"
#include "ProjectText.h"
#include "ServerFixture.h"
#include "WebDashboardFilter.h"
#include "WebDashboards.h"

#include "Exception.h"
#include "WebSession.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornal::web::test {

using vornal::test::ComponentString;
using vornal::test::QueryItem;
using vornal::test::Series;
using vornal::test::TestPanel;
using vornal::test::Variable;

// Panels Dashboard1, Dashboard2 ... side by side, 10 apart, over the
// database "Sales" of the test tables.
inline QByteArray FrameProject(const QStringList& variables, const QList<TestPanel>& panels)
{
    return vornal::test::DashboardText(QStringLiteral("TConnectionFake"), {}, variables, panels);
}

// The sales table: region, amount, units, a date and a row colour.
inline FakeTable SalesTable()
{
    FakeTable table;
    table.columns = {{QStringLiteral("region"), ftString},
                     {QStringLiteral("amount"), ftFloat},
                     {QStringLiteral("units"), ftInteger},
                     {QStringLiteral("color"), ftInteger}};
    const QList<std::tuple<const char*, double, int, int>> rows = {
        {"North", 120.5, 12, 0}, {"South", 80.25, 8, 0x0000FF}, {"East", 40, 4, 0}, {"West", 10, 1, 0}};
    for (const auto& [region, amount, units, color] : rows)
        table.rows.append({Variant(QString::fromLatin1(region)), Variant(amount), Variant(units), Variant(color)});
    return table;
}

// A dashboard page loaded straight from a file, in a session of its own.
class FramePage : public ::testing::Test {
protected:
    FramePage() : appData_("VORNAL_COMMON_APPDATA", folder_.path().toUtf8())
    {
        RegisterWebServerClasses();
        ResetFakeTables();
        SetFakeTable(QStringLiteral("sales"), SalesTable());
    }

    TDashboardForm& load(const QByteArray& text)
    {
        const QString path = folder_.path() + QStringLiteral("/test.vdash");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        form_ = std::make_unique<TDashboardForm>(session_);
        form_->Load(path, QStringLiteral("Frames"));
        return *form_;
    }

    TDashboardPanel* panel(int index) const
    {
        const auto panels = form_->Dashboard()->WebPanels();
        return index < int(panels.size()) ? panels[size_t(index)] : nullptr;
    }

    template <class Frame> Frame* frame(int index) const
    {
        TDashboardPanel* p = panel(index);
        return p ? dynamic_cast<Frame*>(p->frame()) : nullptr;
    }

    // Types the value into the editor of the filter frame of the panel and
    // presses its Refresh; the message it raised, empty when none.
    QString refreshFilter(int panelIndex, const QString& editorName, const QString& value)
    {
        auto* filter = frame<TFilterFrame>(panelIndex);
        static_cast<TDashboardEdit*>(filter->findControl(editorName))->setText(value);
        try {
            filter->Refresh();
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }

    // Renders the page; answers its HTML.
    std::string render() const { return form_->renderDocument().toStdString(); }
    // The picture that the last render served under that name.
    QImage picture(const QString& name) const
    {
        const auto image = session_.image(name);
        return image ? QImage::fromData(image->bytes, "PNG") : QImage();
    }

    QTemporaryDir folder_;
    ScopedEnv appData_;
    Session session_;
    std::unique_ptr<TDashboardForm> form_;
};

// A dashboard opened through the server by a logged-in user.
class FrameServer : public ServerFixture {
protected:
    void SetUp() override
    {
        ResetFakeTables();
        SetFakeTable(QStringLiteral("sales"), SalesTable());
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
        start();
    }

    // Writes the file as the only dashboard and opens it; answers the session.
    std::string open(const QByteArray& text)
    {
        writeFile(serverFolder() + QStringLiteral("Frames.vdash"), text);
        const std::string id = formLogin("Anna", "pw");
        EXPECT_EQ(idOf(click(id, "lblDashboard0")), id);
        return id;
    }

    // Posts an event of a control with the page's current serial and the
    // given inputs; answers the page shown afterwards.
    std::string post(const std::string& id, const std::string& control, const std::string& event,
                     const std::string& arg, httplib::Params inputs = {}) const
    {
        inputs.emplace("_arg", arg);
        postEvent(id, control, event, std::move(inputs));
        return page(id);
    }

    // The src of the image element of that id on the page.
    static std::string imageSource(const std::string& html, const std::string& name)
    {
        std::smatch m;
        const std::regex img("<img id=\"" + name + "\"[^>]* src=\"([^\"]+)\"");
        return std::regex_search(html, m, img) ? m[1].str() : std::string();
    }

    // The picture behind that src, with its content type.
    std::pair<QByteArray, std::string> fetch(const std::string& src) const
    {
        std::string path = src;
        for (std::string::size_type at; (at = path.find("&amp;")) != std::string::npos;)
            path.replace(at, 5, "&");
        auto res = client().Get(path.c_str());
        if (!res || res->status != 200)
            return {};
        return {QByteArray(res->body.data(), qsizetype(res->body.size())), res->get_header_value("Content-Type")};
    }
};

} // namespace vornal::web::test
