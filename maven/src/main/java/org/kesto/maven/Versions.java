package org.kesto.maven;

/** The version information's number, taken from a Maven project version. */
final class Versions {
    private Versions() {}

    /**
     * The leading numbers of {@code projectVersion}, up to four ("1.2.3-SNAPSHOT" gives "1.2.3"), or null when it
     * starts with none or one of them does not fit the version information (0 to 65535).
     */
    static String fromProjectVersion(String projectVersion) {
        if (projectVersion == null) return null;
        StringBuilder out = new StringBuilder();
        int parts = 0, at = 0;
        while (parts < 4 && at < projectVersion.length() && Character.isDigit(projectVersion.charAt(at))) {
            int start = at;
            while (at < projectVersion.length() && Character.isDigit(projectVersion.charAt(at))) ++at;
            String number = projectVersion.substring(start, at);
            if (number.length() > 5 || Integer.parseInt(number) > 65535) return null;
            if (parts++ > 0) out.append('.');
            out.append(Integer.parseInt(number));
            if (at + 1 < projectVersion.length() && projectVersion.charAt(at) == '.'
                    && Character.isDigit(projectVersion.charAt(at + 1)))
                ++at;
            else
                break;
        }
        return parts == 0 ? null : out.toString();
    }
}
