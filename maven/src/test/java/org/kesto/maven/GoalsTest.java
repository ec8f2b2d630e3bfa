package org.kesto.maven;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.List;

import org.apache.maven.plugin.MojoExecutionException;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** What the goals hand to the tools, and what they refuse, without running the tools. */
public class GoalsTest {
    @Rule
    public TemporaryFolder folder = new TemporaryFolder();

    @Test
    public void theVersionInformationComesFromTheProjectVersion() {
        String[][] cases = {
            {"1.2.3", "1.2.3"}, {"2.1.0-SNAPSHOT", "2.1.0"}, {"1.2.3.4.5", "1.2.3.4"}, {"07.010", "7.10"},
            {"3", "3"}, {"1.2.beta", "1.2"}, {"1.", "1"}, {"65535.0", "65535.0"},
            {"65536.1", null}, {"1.123456", null}, {"v1.2", null}, {"", null}, {null, null},
        };
        for (String[] c : cases) assertEquals(c[0], c[1], Versions.fromProjectVersion(c[0]));
    }

    @Test
    public void theToolsRunOnLinuxX8664AndWindowsOnly() throws MojoExecutionException {
        assertEquals("linux-x86_64", Carried.toolFolder("Linux", "amd64"));
        assertEquals("linux-x86_64", Carried.toolFolder("Linux", "x86_64"));
        assertEquals("windows", Carried.toolFolder("Windows 10", "amd64"));
        assertEquals("windows", Carried.toolFolder("Windows Server 2022", "x86"));
        for (String[] host : new String[][] {{"Linux", "aarch64"}, {"Mac OS X", "x86_64"}, {"FreeBSD", "amd64"}}) {
            try {
                Carried.toolFolder(host[0], host[1]);
                fail(host[0] + " on " + host[1] + " accepted");
            } catch (MojoExecutionException e) {
                assertTrue(e.getMessage(), e.getMessage().contains("Linux x86-64 and Windows"));
                assertTrue(e.getMessage(), e.getMessage().contains(host[0] + " on " + host[1]));
            }
        }
    }

    @Test
    public void theLauncherFollowsArchitectureAndKind() throws MojoExecutionException {
        assertEquals("kesto.exe", Carried.launcherName("32", false));
        assertEquals("kesto-console.exe", Carried.launcherName("32", true));
        assertEquals("kesto64.exe", Carried.launcherName("64", false));
        assertEquals("kesto64-console.exe", Carried.launcherName("64", true));
        try {
            Carried.launcherName("x64", false);
            fail("x64 accepted");
        } catch (MojoExecutionException e) {
            assertTrue(e.getMessage().contains("neither 32 nor 64"));
        }
    }

    private ExeMojo exeMojo() throws IOException {
        ExeMojo m = new ExeMojo();
        m.outputFile = new File(folder.getRoot(), "app.exe");
        m.jar = folder.newFile("app.jar");
        m.carryJar = true;
        m.productName = "My App";
        m.projectVersion = "2.1.0-SNAPSHOT";
        m.upgradeCode = "";
        m.workFolder = new File(folder.getRoot(), "kesto");
        return m;
    }

    @Test
    public void theExeCarriesTheJarAndTheProjectVersionByDefault() throws Exception {
        ExeMojo m = exeMojo();
        File launcher = new File("kesto.exe");
        assertEquals(Arrays.asList("kesto.exe", m.outputFile.getPath(), "--jar", m.jar.getPath(), "--product-name",
                "My App", "--file-version", "2.1.0", "--product-version", "2.1.0"), m.brandArguments(launcher, null));

        m.carryJar = false;
        m.fileVersion = "5.6";
        m.productVersion = "5.6 beta";
        m.company = "";
        m.executionLevel = "requireAdministrator";
        m.longPathAware = true;
        m.dpiAwareness = "system";
        m.manifest = new File("own.manifest");
        m.downloadUrl = "https://example.com/java";
        File settings = new File("block.ini");
        m.codePage = 932;
        m.upgradeCode = "{X}";
        assertEquals(Arrays.asList("kesto.exe", m.outputFile.getPath(), "--product-name", "My App", "--file-version",
                "5.6", "--product-version", "5.6 beta", "--manifest", "own.manifest", "--execution-level",
                "requireAdministrator", "--long-path-aware", "--dpi-awareness", "system", "--download-url",
                "https://example.com/java", "--embed", "block.ini", "--upgrade-code", "{X}", "--code-page", "932"),
                m.brandArguments(launcher, settings));
    }

    @Test
    public void anEmptyUpgradeCodeIsStillPassed() throws Exception {
        ExeMojo m = exeMojo();
        m.upgradeCode = null;
        List<String> a = m.brandArguments(new File("kesto.exe"), new File("block.ini"));
        int at = a.indexOf("--upgrade-code");
        assertTrue(at > 0);
        assertEquals("", a.get(at + 1));
    }

    @Test
    public void aMissingJarIsReportedBeforeBranding() throws Exception {
        ExeMojo m = exeMojo();
        m.jar = new File(folder.getRoot(), "missing.jar");
        try {
            m.brandArguments(new File("kesto.exe"), null);
            fail("a missing jar accepted");
        } catch (MojoExecutionException e) {
            assertTrue(e.getMessage(), e.getMessage().contains("missing.jar"));
        }
    }

    @Test
    public void settingsWrittenInThePomBecomeAnIniFile() throws Exception {
        ExeMojo m = exeMojo();
        assertNull(m.embeddedSettingsText());
        m.embeddedSettings = "\n      [Java Runtime Environment]\n      Main Class=app.Main\r\n\n      [Application]\n"
                + "      Name=Ünïcode\n    ";
        File written = m.embeddedSettingsText();
        assertEquals("[Java Runtime Environment]\nMain Class=app.Main\n\n[Application]\nName=Ünïcode\n\n",
                new String(Files.readAllBytes(written.toPath()), StandardCharsets.UTF_8));

        m.embeddedSettingsFile = new File("settings.ini");
        try {
            m.embeddedSettingsText();
            fail("both settings accepted");
        } catch (MojoExecutionException e) {
            assertTrue(e.getMessage().contains("not both"));
        }
        m.embeddedSettings = null;
        assertEquals(m.embeddedSettingsFile, m.embeddedSettingsText());
    }

    private File ini(String name, String text) throws IOException {
        File f = new File(folder.getRoot(), name);
        Files.write(f.toPath(), text.getBytes(StandardCharsets.ISO_8859_1));
        return f;
    }

    @Test
    public void theUpgradeCodeIsReadAsTheLauncherReadsIt() throws Exception {
        String[][] cases = {
            {"[Product Information]\r\nUpgrade Code={A}\r\n", "{A}"},
            {"[ product information ]\nupgrade CODE =  {B} \n", "{B}"},
            {"[Product Information]\nUpgrade Code=\n", ""},
            {"[Product Information]\nUpgrade Code={C}\nUpgrade Code={D}\n", "{C}"},
            {"[Application]\nUpgrade Code={E}\n[Product Information]\nProduct Code=x\n", null},
            {"[Product Information]\n;Upgrade Code={F}\n", null},
            {"Upgrade Code={G}\n", null},
        };
        for (String[] c : cases) assertEquals(c[0], c[1], SettingsFile.upgradeCode(ini("case.ini", c[0])));
        try {
            SettingsFile.upgradeCode(ini("case.ini", "[Product Information]\nUpgrade Code=\u00c4\n"));
            fail("a non-ASCII code accepted");
        } catch (MojoExecutionException e) {
            assertTrue(e.getMessage().contains("not ASCII"));
        }
        assertEquals(new File(folder.getRoot(), "app.ini"), SettingsFile.beside(new File(folder.getRoot(), "app.exe")));
    }

    @Test
    public void theBlockIsEncipheredUnderTheSettingsFilesUpgradeCode() throws Exception {
        ExeMojo m = exeMojo();
        m.upgradeCode = null;
        m.settingsFile = ini("shipped.ini", "[Product Information]\nUpgrade Code={S}\n");
        List<String> a = m.brandArguments(new File("kesto.exe"), new File("block.ini"));
        assertEquals("{S}", a.get(a.indexOf("--upgrade-code") + 1));
        m.upgradeCode = "{POM}";
        a = m.brandArguments(new File("kesto.exe"), new File("block.ini"));
        assertEquals("{POM}", a.get(a.indexOf("--upgrade-code") + 1));
    }

    @Test
    public void checkFailsTheBuildAtTheChosenLevel() throws Exception {
        assertEquals(2, CheckMojo.failingExitCode("error"));
        assertEquals(1, CheckMojo.failingExitCode("warning"));
        assertEquals(3, CheckMojo.failingExitCode("never"));
        try {
            CheckMojo.failingExitCode("warnings");
            fail("warnings accepted");
        } catch (MojoExecutionException e) {
            assertTrue(e.getMessage().contains("none of error, warning, never"));
        }
        CheckMojo c = new CheckMojo();
        c.target = new File(folder.getRoot(), "app.exe");
        String exe = c.target.getPath();
        assertEquals(Arrays.asList(exe), c.checkArguments());
        ini("app.ini", "[Product Information]\nUpgrade Code={BESIDE}\n");
        assertEquals(Arrays.asList("--upgrade-code", "{BESIDE}", exe), c.checkArguments());
        c.upgradeCode = "{X}";
        assertEquals(Arrays.asList("--upgrade-code", "{X}", exe), c.checkArguments());
    }

    @Test
    public void signingGoesThroughKestoBrand() {
        SignMojo s = new SignMojo();
        s.input = new File("app.exe");
        s.pkcs12 = new File("cert.p12");
        s.passwordFile = new File("pass.txt");
        s.timestampUrl = "http://ts.example.com";
        s.name = "My App";
        s.signArguments = Arrays.asList("-h", "sha384");
        assertEquals(Arrays.asList("--sign", "app.exe", "signed.exe", "-pkcs12", "cert.p12", "-readpass", "pass.txt",
                "-ts", "http://ts.example.com", "-n", "My App", "-h", "sha384"),
                s.signArguments(new File("signed.exe")));
    }
}
