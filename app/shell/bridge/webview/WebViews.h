// The program's web views: installs the maker of QWebEngineViews for the bridge's views.
#pragma once

class ViewHost;

// Makes the host's panes QWebEngineViews on BridgeWebPages.
void InstallWebViews(ViewHost& host);
