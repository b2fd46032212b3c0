/*
 * Builds the CDDB options page: proxy fields grouped under a check box that enables them, then
 * server address, timeout, cache folder and cache size. Load copies settings into the fields and
 * the cached numbers. Store reads the numbers back through ReadBack, checks the server address and
 * creates the cache folder. It writes to the settings only when every check passes, so a failed
 * Store leaves them as they were.
 */
#include "ui/options/cddb_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings.h"
#include "cddb/cddb_control.h"
#include "pipeline/output_naming.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "ui/dialog_parts.h"

namespace velmora::ui {

using namespace option_controls;
using parts::Buddy;
using parts::Q;
using parts::S;
using parts::UiText;
using res::Text;

// clearCache is held by reference, so the function it names must outlive the page; the button runs
// whatever it holds at the moment of the click.
COptionCDDB::COptionCDDB(OptionsChoosers& choosers, std::function<void()>& clearCache, QWidget* parent)
    : OptionPage(parent) {
    proxy_ = Check(this, 1079, Text::CheckUseProxy);
    host_ = Edit(this, 1080);
    port_ = NumberEdit(this, 1081);
    user_ = Edit(this, 1128);
    password_ = Edit(this, 1037);
    password_->setEchoMode(QLineEdit::Password);
    server_ = Edit(this, 1084, 1024);
    timeout_ = NumberEdit(this, 1085);
    folder_ = Edit(this, 1082);
    auto* browse = ChooserButton(this, 1017, folder_, choosers.folder);
    size_ = NumberEdit(this, 1083);
    auto* clear = Button(this, 1018, Text::ButtonClear);
    // An empty function makes the Clear button do nothing.
    connect(clear, &QPushButton::clicked, this, [&clearCache] {
        if (clearCache) clearCache();
    });
    connect(proxy_, &QCheckBox::toggled, this, [this] { EnableProxyFields(); });

    auto* proxyGroup = new QGroupBox(this);
    auto* proxyForm = new QFormLayout(proxyGroup);
    proxyForm->addRow(proxy_);
    proxyForm->addRow(UiText(Text::LabelProxyAddress), host_);
    proxyForm->addRow(UiText(Text::LabelProxyPort), port_);
    proxyForm->addRow(UiText(Text::LabelProxyUsername), user_);
    proxyForm->addRow(UiText(Text::LabelProxyPassword), password_);
    auto* form = new QFormLayout;
    form->addRow(UiText(Text::LabelCddbServer), server_);
    form->addRow(UiText(Text::LabelServerTimeout), timeout_);
    // Rows holding a layout get labels of their own so the accelerator reaches the field.
    form->addRow(Buddy(this, Text::LabelCacheDirectory, folder_), Row({folder_, browse}));
    form->addRow(Buddy(this, Text::LabelCacheSize, size_), Row({size_, clear}));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(proxyGroup);
    layout->addLayout(form);
    layout->addStretch(1);
}

void COptionCDDB::Load(const AppSettings& s) {
    // Any nonzero PROXY value checks the box.
    proxy_->setChecked(s.PROXY != 0);
    host_->setText(Q(s.PROXYHOST));
    port_->setText(QString::number(s.ProxyPort));
    user_->setText(Q(s.PROXYUSERNAME));
    password_->setText(Q(s.PROXYPASSWORD));
    server_->setText(Q(s.ServerURL));
    timeout_->setText(QString::number(s.ServerTimeout));
    folder_->setText(ShownFolder(s.CACHEDIRECTORY));
    size_->setText(QString::number(s.CacheSize));
    // The cached numbers start equal to the fields, so they match the settings until ReadBack
    // replaces them.
    portValue_ = s.ProxyPort;
    timeoutValue_ = s.ServerTimeout;
    sizeValue_ = s.CacheSize;
    // setChecked emits toggled only when the state changes, so the enabled state is set here
    // directly.
    EnableProxyFields();
}

void COptionCDDB::EnableProxyFields() { EnableAll({host_, port_, user_, password_}, proxy_->isChecked()); }

bool COptionCDDB::ReadBack() {
    // The checks run in order and stop at the first that fails. The ranges are port 0 to 99999,
    // timeout 0 to 1000000 and size 0 to 4096000.
    return ReadNumber(port_, 0, 99999, portValue_) && ReadNumber(timeout_, 0, 1000000, timeoutValue_) &&
           ReadNumber(size_, 0, 4096000, sizeValue_);
}

bool COptionCDDB::Store(AppSettings& s) {
    if (!ReadBack()) {
        platform::ShowMessage(res::LoadString(57682), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
        return false;
    }
    // The server is a cddb.cgi address over HTTP or HTTPS; blank is the public server.
    std::string server = S(server_->text().trimmed());
    // A blank entry becomes the default before the check, so a blank field is judged as the
    // default address.
    if (server.empty()) server = kDefaultCddbServerUrl;
    if (!cddb::PlausibleServerUrl(server)) {
        platform::ShowMessage("Please input the CDDB server as an http:// or https:// address!", platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning);
        server_->setFocus();
        return false;
    }
    // A trailing slash is always appended; a folder trimmed to /x/cache is stored as /x/cache/.
    const std::string folder = TrimmedFolder(S(folder_->text())) + "/";
    // The folder is created at the moment of storing. On failure the focus returns to the field
    // and nothing is written.
    if (!platform::CreateDirectoryPath(folder)) {
        QString text = QString::fromUtf8(res::LoadString(res::kCannotCreateDirectory));
        platform::ShowMessage(S(text.replace(QStringLiteral("%s"), Q(folder))), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning);
        folder_->setFocus();
        return false;
    }
    // Every check has passed by this point. The numbers come from the values ReadBack produced,
    // while host, user and password are stored as typed, untrimmed.
    s.PROXY = proxy_->isChecked();
    s.PROXYHOST = S(host_->text());
    s.ProxyPort = portValue_;
    s.ServerTimeout = timeoutValue_;
    s.CacheSize = sizeValue_;
    s.CACHEDIRECTORY = folder;
    s.ServerURL = server;
    s.PROXYPASSWORD = S(password_->text());
    s.PROXYUSERNAME = S(user_->text());
    return true;
}

}  // namespace velmora::ui
