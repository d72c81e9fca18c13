const RELEASES_HOST = "releases.example.com";
const PRODUCT = "theme";
const USER_PATHS = ["src/content", "public/favicon.svg"];
// VERSION
