/*
 * Unit tests of pages without a server: a Session shows a Page, controls are added to it,
 * renderDocument produces the HTML the tests search, and applyPost feeds a form's fields back in.
 * Each post carries the serial of a render under _serial, so the tests render before posting, and
 * postOf quotes the page's serial at that moment. ClickPage bundles a page, an edit and a counting
 * button for the post tests. The tests cover escaping, layout, control naming, the Done, Stale and
 * Refused outcomes of a post, input checks, grid paging, pages releasing themselves and the checks
 * on redirect addresses.
 */
#include "Exception.h"
#include "WebGrid.h"
#include "WebInputs.h"
#include "WebLabels.h"
#include "WebPage.h"
#include "WebSession.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vornal;
using namespace vornal::web;

namespace {

// Turns the rendered UTF-8 bytes into a QString so the tests can use contains and count on it.
QString render(Page& page)
{
    return QString::fromUtf8(page.renderDocument());
}

// Builds a grid column with only its title set; the other fields keep their defaults, which the
// grid test then changes through columns().back().
GridColumn column(const QString& title)
{
    GridColumn c;
    c.title = title;
    return c;
}

// The fields are taken by value, so the caller's map is left as it was. QHash::insert overwrites,
// so any _serial the caller passed is replaced by the page's current one, the value applyPost
// compares against.
QHash<QString, QString> postOf(const Page& page, QHash<QString, QString> fields)
{
    fields.insert(QStringLiteral("_serial"), QString::number(page.serial()));
    return fields;
}

} // namespace

// Puts markup into every text a page can show: the title, a label, a link, a button caption, an
// edit's value, a combo item, a grid header and cell, and a session alert. Each marker call is
// then expected only in escaped form, which is why the loop checks both for the raw and for the
// escaped opening tag.
TEST(WebPageRendering, EscapesEveryTextButTheHtmlBlock)
{
    Session session;
    Page* page = session.show<Page>();
    page->setTitle("</title><script>t()</script>");
    page->add<Label>("lbl")->setText("<script>alert(\"l\")</script>");
    page->add<Link>("lnk")->setText("<script>k()</script>");
    page->add<Button>("btn")->setCaption("<script>b()</script>");
    page->add<Edit>("ed")->setText("\"><script>e()</script>");
    page->add<ComboBox>("cb")->setItems({"<script>c()</script>"});
    auto* grid = page->add<Grid>("grid");
    grid->columns().push_back(column("<script>h()</script>"));
    grid->rows().push_back({{"<script>g()</script>"}, {}});
    // A quote in a control name must come out as &quot; inside the id attribute, or it would end
    // the attribute early.
    page->add<Label>("we\"ird")->setText("x");
    // HtmlBlock is the one control whose content is written out unchanged; its tag is expected
    // exactly as set.
    page->add<HtmlBlock>("raw")->setHtml("<b id=\"authored\">bold</b>");
    session.addAlert("<script>a()</script>");

    const QString html = render(*page);

    // Each marker names the text it was placed in, so a failed expectation points at the control
    // that leaked.
    for (const char* code : {"t()", "alert(", "k()", "b()", "e()", "c()", "h()", "g()", "a()"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(html.contains(QStringLiteral("<script>") + code));
        EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;") + code));
    }
    EXPECT_TRUE(html.contains("id=\"we&quot;ird\""));
    EXPECT_TRUE(html.contains("<b id=\"authored\">bold</b>"));
    // The only script is the toolkit's own file.
    EXPECT_EQ(html.count("<script"), 1);
    EXPECT_TRUE(html.contains("<script src=\"/vw/app.js\" defer></script>"));
}

// Region bounds become absolute left, top, width and height in pixels; a colour gives the
// background, and a border width gives a solid border in that colour. A label aligned to the top
// is expected first inside a vw-flow wrapper.
TEST(WebPageRendering, LaysOutControlsAndLeavesOutHiddenOnes)
{
    Session session;
    Page* page = session.show<Page>();
    auto* region = page->add<Region>("pnl");
    region->setBounds(4, 62, 300, 200);
    region->setColor(QColor(0, 0, 0));
    region->setBorderWidth(1);
    auto* top = region->add<Label>("pnlTop");
    top->setAlign(Align::Top);
    top->setHeight(20);
    top->setText("caption");
    auto* hidden = region->add<Label>("pnlHidden");
    hidden->setText("not shown");
    // A hidden control is left out of the HTML entirely, so its text must not appear anywhere on
    // the page.
    hidden->setVisible(false);
    auto* edit = region->add<PasswordEdit>("pwd");
    edit->setBounds(160, 117, 177, 30);
    // A password edit renders with type password and without its value, so the text set here must
    // be absent from the HTML.
    edit->setText("secret");
    // Worked: the family 'Arial; color:red' is expected as 'Arial colorred', the size 14 as 14pt,
    // and bold as font-weight:bold.
    edit->font().family = "Arial; color:red";
    edit->font().size = 14;
    edit->font().bold = true;

    const QString html = render(*page);

    EXPECT_TRUE(html.contains("left:4px;top:62px;width:300px;height:200px;"));
    EXPECT_TRUE(html.contains("background-color:#000000;"));
    EXPECT_TRUE(html.contains("border:1px solid #000000;"));
    EXPECT_TRUE(html.contains("<div class=\"vw-flow\"><div id=\"pnlTop\""));
    EXPECT_TRUE(html.contains("left:160px;top:117px;width:177px;height:30px;"));
    // The font family cannot end its declaration.
    EXPECT_TRUE(html.contains("font-family:Arial colorred;font-size:14pt;font-weight:bold;"));
    EXPECT_FALSE(html.contains("not shown"));
    EXPECT_TRUE(html.contains("type=\"password\""));
    EXPECT_FALSE(html.contains("secret"));
}

// Unnamed controls get ControlN names when the page renders, counting past names already taken:
// Control1 exists, so the page's unnamed label becomes Control2 and the one inside the region
// Control3, which shows the numbering spans nested controls too.
TEST(WebPageRendering, NamesControlsUniquely)
{
    Session session;
    Page* page = session.show<Page>();
    page->add<Label>("Control1");
    Label* unnamed = page->add<Label>();
    Label* second = page->add<Region>("r")->add<Label>();
    render(*page);
    EXPECT_EQ(unnamed->name(), "Control2");
    EXPECT_EQ(second->name(), "Control3");

    // A second control with an existing name makes rendering throw, and so does a control named
    // _serial, the field a post uses for the page's own serial.
    page->add<Label>("Control1");
    EXPECT_THROW(page->renderDocument(), Exception);

    Session other;
    other.show<Page>()->add<Label>("_serial");
    EXPECT_THROW(other.currentPage()->renderDocument(), Exception);
}

// Members are initialised in declaration order, so the session exists before show and the page
// before the controls are added. The constructor renders once, so a post can quote a serial
// straight away.
struct ClickPage {
    Session session;
    Page* page = session.show<Page>();
    Edit* edit = page->add<Edit>("edName");
    Button* button = page->add<Button>("btnGo");
    int clicks = 0;
    QString seen;

    ClickPage()
    {
        // The handler records the edit's text at the moment of the click, which shows whether
        // posted values were copied in before the event ran.
        button->setOnClick([this] {
            ++clicks;
            seen = edit->text();
        });
        render(*page);
    }
};

// A Done post copies edName into the edit before the click runs, so the handler sees the posted
// text.
TEST(WebPagePosts, CopiesInputValuesThenRunsTheEventOncePerRender)
{
    ClickPage p;
    const auto fields = postOf(*p.page, {{"_control", "btnGo"}, {"_event", "click"}, {"edName", "hello"}});
    EXPECT_EQ(p.page->applyPost(fields), Page::PostResult::Done);
    EXPECT_EQ(p.clicks, 1);
    EXPECT_EQ(p.seen, "hello");

    // The same post again (a double submit) is stale and changes nothing.
    auto again = fields;
    // The changed value shows that a stale post copies no inputs either: the edit keeps 'hello'.
    again["edName"] = "changed";
    EXPECT_EQ(p.page->applyPost(again), Page::PostResult::Stale);
    EXPECT_EQ(p.clicks, 1);
    EXPECT_EQ(p.edit->text(), "hello");
    // The stale post leaves kResyncWarning for the next render.
    EXPECT_TRUE(render(*p.page).contains(kResyncWarning));
    // The warning shows once.
    EXPECT_FALSE(render(*p.page).contains(kResyncWarning));
}

// Every case must be Refused with no click counted and the edit still empty, so a refused post
// copies none of the fields, not even edName, which is valid on its own.
TEST(WebPagePosts, RefusesEventsOfMissingHiddenOrUnfitControls)
{
    struct Case {
        const char* name;
        std::function<void(ClickPage&)> arrange;
        QHash<QString, QString> fields;
    };
    const std::vector<Case> cases = {
        {"unknown control", {}, {{"_control", "btnNone"}, {"_event", "click"}}},
        {"hidden control", [](ClickPage& p) { p.button->setVisible(false); },
         {{"_control", "btnGo"}, {"_event", "click"}}},
        {"hidden parent",
         [](ClickPage& p) {
             // Moving the button into a hidden region shows visibility is checked up the parent
             // chain, not only on the control itself.
             auto* r = p.page->add<Region>("box");
             r->adopt(p.page->take(p.button));
             r->setVisible(false);
         },
         {{"_control", "btnGo"}, {"_event", "click"}}},
        {"disabled control", [](ClickPage& p) { p.button->setEnabled(false); },
         {{"_control", "btnGo"}, {"_event", "click"}}},
        {"released control", [](ClickPage& p) { p.page->remove(p.button); }, {{"_control", "btnGo"}, {"_event", "click"}}},
        {"event the control lacks", {}, {{"_control", "btnGo"}, {"_event", "change"}}},
        {"argument to a click", {}, {{"_control", "btnGo"}, {"_event", "click"}, {"_arg", "1"}}},
        {"input without events", {}, {{"_control", "edName"}, {"_event", "click"}}},
        {"the page itself", [](ClickPage& p) { p.page->setName("pg"); }, {{"_control", "pg"}, {"_event", "click"}}},
        {"event without control", {}, {{"_event", "click"}}},
    };
    // Each case gets a fresh ClickPage, so one case's arrangement cannot carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickPage p;
        if (c.arrange)
            c.arrange(p);
        auto fields = postOf(*p.page, c.fields);
        // edName is posted in every case; its staying empty proves the refusal comes before any
        // input is copied.
        fields.insert("edName", "posted");
        EXPECT_EQ(p.page->applyPost(fields), Page::PostResult::Refused);
        EXPECT_EQ(p.clicks, 0);
        EXPECT_EQ(p.edit->text(), "");
    }
}

// A handler's exception does not fail the post: applyPost still returns Done. An Exception or
// std::exception message becomes an escaped, hidden vw-alert on the next render, while EAbort
// leaves no alert at all.
TEST(WebPagePosts, HandlerErrorsBecomeAlertsAndAbortStaysSilent)
{
    struct Case {
        const char* name;
        std::function<void()> handler;
        const char* alert; // null: no alert
    };
    const std::vector<Case> cases = {
        {"system error", [] { throw Exception("Reading dfm error: <bad>"); }, "Reading dfm error: &lt;bad&gt;"},
        {"library error", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"abort", [] { throw EAbort(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickPage p;
        p.button->setOnClick(c.handler);
        render(*p.page);
        EXPECT_EQ(p.page->applyPost(postOf(*p.page, {{"_control", "btnGo"}, {"_event", "click"}})),
                  Page::PostResult::Done);
        const QString html = render(*p.page);
        if (c.alert)
            EXPECT_TRUE(html.contains(QStringLiteral("<div class=\"vw-alert\" hidden>%1</div>").arg(c.alert)));
        else
            EXPECT_FALSE(html.contains("vw-alert"));
    }
}

// Inputs take only values they can represent: a combo index within its items, a valid ISO date,
// text cut to the maximum length, and nothing at all for a read-only edit.
TEST(WebPagePosts, InputsTakeOnlyValuesTheyCanHold)
{
    Session session;
    Page* page = session.show<Page>();
    auto* combo = page->add<ComboBox>("cb");
    combo->setItems({"a", "b", "c"});
    combo->setItemIndex(0);
    int changes = 0;
    auto* date = page->add<DateEdit>("dt");
    date->setDate(QDate(2024, 3, 5));
    auto* limited = page->add<Edit>("ed");
    limited->setMaxLength(3);
    auto* readOnly = page->add<Edit>("ro");
    readOnly->setReadOnly(true);
    readOnly->setText("fixed");
    render(*page);

    // Without an OnChange handler a combo posts no events.
    EXPECT_EQ(page->applyPost(postOf(*page, {{"_control", "cb"}, {"_event", "change"}})), Page::PostResult::Refused);
    // Once a handler exists, a change event is accepted; the page is rendered again so the post
    // quotes a current serial.
    combo->setOnChange([&] { ++changes; });
    render(*page);
    // Worked: cb=2 picks the third item, 'c'; 'abcdef' with a maximum length of 3 is kept as
    // 'abc'; 'typed' for the read-only edit is dropped.
    EXPECT_EQ(page->applyPost(postOf(*page, {{"_control", "cb"}, {"_event", "change"}, {"cb", "2"},
                                              {"dt", "2023-12-31"}, {"ed", "abcdef"}, {"ro", "typed"}})),
              Page::PostResult::Done);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->text(), "c");
    EXPECT_EQ(date->date(), QDate(2023, 12, 31));
    EXPECT_EQ(limited->text(), "abc");
    EXPECT_EQ(readOnly->text(), "fixed");

    // Values an input cannot hold are refused with an alert, and the event does not run.
    const std::pair<QString, QString> refusals[] = {
        {QStringLiteral("cb"), QStringLiteral("7")},          {QStringLiteral("cb"), QStringLiteral("x")},
        {QStringLiteral("dt"), QStringLiteral("31.12.2023")}, {QStringLiteral("dt"), QStringLiteral("0000-00-00")},
        {QStringLiteral("dt"), QStringLiteral("99999-12-31")}, {QStringLiteral("dt"), QStringLiteral("2023-02-30")},
    };
    // Each bad value still gives Done but leaves an alert quoting the value, naming it a choice
    // for the combo or a date for the date edit. The refused dates are a wrong format, all-zero
    // fields, a five-digit year and February 30. changes stays 1 after the loop, so the event
    // never ran.
    for (const auto& [input, value] : refusals) {
        render(*page);
        EXPECT_EQ(page->applyPost(postOf(*page, {{"_control", "cb"}, {"_event", "change"}, {input, value}})),
                  Page::PostResult::Done);
        const QString html = render(*page);
        const QString what = input == QLatin1String("cb") ? QStringLiteral("choice") : QStringLiteral("date");
        EXPECT_TRUE(html.contains(QStringLiteral("<div class=\"vw-alert\" hidden>&#39;%1&#39; is not a valid %2</div>")
                                      .arg(value, what)))
            << html.toStdString();
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->text(), "c");
    EXPECT_EQ(date->date(), QDate(2023, 12, 31));
    render(*page);
    // A post with no event still copies inputs: -1 clears the combo's selection and an empty value
    // clears the date.
    page->applyPost(postOf(*page, {{"cb", "-1"}, {"dt", ""}}));
    EXPECT_EQ(combo->itemIndex(), -1);
    EXPECT_TRUE(date->date().isNull());
}

// 25 rows at 10 per page make 3 pages, numbered 0 to 2; only the first 10 rows render, the hidden
// column's text never appears, and a column's own cell colour is expected over the row colour for
// that column's cells.
TEST(WebGrid, PagesThroughRowsWithThePager)
{
    Session session;
    Page* page = session.show<Page>();
    auto* grid = page->add<Grid>("grid");
    grid->columns().push_back(column("Name"));
    grid->columns().push_back(column("Hidden"));
    grid->columns().back().visible = false;
    grid->columns().push_back(column("Own colour"));
    grid->columns().back().cellColor = QColor(255, 0, 0);
    for (int i = 0; i < 25; ++i)
        grid->rows().push_back({{QStringLiteral("row%1").arg(i), "secret", "x"}, QColor(0, 255, 0)});
    grid->setRowsPerPage(10);
    int moves = 0;
    grid->setOnPageChange([&] { ++moves; });
    EXPECT_EQ(grid->pageCount(), 3);

    QString html = render(*page);
    EXPECT_TRUE(html.contains(">row9<"));
    EXPECT_FALSE(html.contains(">row10<"));
    EXPECT_FALSE(html.contains("secret"));
    EXPECT_TRUE(html.contains("background-color:#00ff00;\">row0"));
    EXPECT_TRUE(html.contains("background-color:#ff0000;\">x"));
    // The link to the last page carries 2, the zero-based page number, as its argument.
    EXPECT_TRUE(html.contains("data-vw-event=\"page\" data-vw-arg=\"2\">&gt;&gt;"));

    // Page arguments past the last page, negative, not wholly numeric, empty, or too large for any
    // page are all Refused.
    for (const char* bad : {"3", "-1", "1x", "", "99999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(page->applyPost(postOf(*page, {{"_control", "grid"}, {"_event", "page"}, {"_arg", bad}})),
                  Page::PostResult::Refused);
    }
    // A valid move to page 2 changes the grid and runs OnPageChange once; rows 20 to 24 then show.
    EXPECT_EQ(page->applyPost(postOf(*page, {{"_control", "grid"}, {"_event", "page"}, {"_arg", "2"}})),
              Page::PostResult::Done);
    EXPECT_EQ(grid->currentPage(), 2);
    EXPECT_EQ(moves, 1);
    html = render(*page);
    EXPECT_TRUE(html.contains(">row24<"));
    EXPECT_FALSE(html.contains(">row19<"));

    // Fewer rows later keep the page in range.
    grid->rows().resize(5);
    // Setting the old page 2 again clamps it: 5 rows fit on one page, so the page becomes 0 and no
    // pager renders.
    grid->setCurrentPage(grid->currentPage());
    EXPECT_EQ(grid->currentPage(), 0);
    EXPECT_FALSE(render(*page).contains("vw-pager"));
}

// A page that releases itself inside its own click must not be destroyed during the request, since
// the handler still touches its controls afterwards; the session's current page falls back to the
// one shown before it.
TEST(WebSessionPages, PageReleasedByItsOwnHandlerIsFreedAfterTheRequest)
{
    Session session;
    Page* list = session.show<Page>("list");
    bool freed = false;
    // Sets the flag in its destructor, so the test can see whether the page was freed before
    // applyPost returned.
    struct TrackedPage : Page {
        TrackedPage(Session& s, bool* freed) : Page(s), freed_(freed) {}
        ~TrackedPage() override { *freed_ = true; }
        bool* freed_;
    };
    auto* dashboard = session.show<TrackedPage>(&freed);
    auto* logo = dashboard->add<Image>("logo");
    logo->setOnClick([&] {
        session.releasePage(dashboard);
        logo->setAltText("still alive"); // the page and its controls outlive the handler
    });
    EXPECT_EQ(session.currentPage(), dashboard);
    render(*dashboard);
    EXPECT_EQ(dashboard->applyPost(postOf(*dashboard, {{"_control", "logo"}, {"_event", "click"}})),
              Page::PostResult::Done);
    EXPECT_FALSE(freed);
    EXPECT_EQ(session.currentPage(), list);
}

// redirectTo accepts an absolute https address and a path on this site; it throws for a script
// scheme, a protocol-relative address, another scheme, an empty address, and an address with a
// line break followed by a header.
TEST(WebSessionPages, RedirectsOnlyToWebAddresses)
{
    Session session;
    EXPECT_NO_THROW(session.redirectTo("https://example.org/a?b=c"));
    EXPECT_NO_THROW(session.redirectTo("/s/other/"));
    for (const char* bad : {"javascript:alert(1)", "//evil.example/", "ftp://x/", "", "http://x/\r\nSet-Cookie: a=b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(session.redirectTo(bad), Exception);
    }
}
