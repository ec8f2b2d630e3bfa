package com.example.demo;

import javax.swing.JOptionPane;

// The example installer's application: it shows the documents it was
// started with, and those a later start hands over while it runs.
public final class Main {
    private Main() {}

    public static void main(String[] args) {
        show("Demo started", args);
    }

    // Called, with the later start's arguments, when a document is opened
    // while Demo runs ("Single Instance=yes").
    public static void secondaryMain(String[] args) {
        show("Demo was handed", args);
    }

    private static void show(String title, String[] args) {
        StringBuilder text = new StringBuilder(args.length == 0 ? "no document" : "");
        for (String arg : args) text.append(arg).append('\n');
        JOptionPane.showMessageDialog(null, text.toString(), title, JOptionPane.INFORMATION_MESSAGE);
    }
}
