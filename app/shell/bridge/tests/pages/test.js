// Page functions the test program calls: each gives back one of its arguments as it came.
function pageFirst(text, number) { return text; }
function pageSecond(text, number) { return number; }
