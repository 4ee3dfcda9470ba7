// The data the popup's window hands the page once it has loaded.
window.popupData = null;
function OnPopupLoad(data) { window.popupData = data; return ''; }
